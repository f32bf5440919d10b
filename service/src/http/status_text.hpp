// The reason phrase of a status line. Clients read the number, not the
// text, but a status line without one trips some of them.
#pragma once

namespace vexa::http {

// "Not Found" for 404; "Status" for a number without a phrase of its own.
const char* status_text(int status);

}  // namespace vexa::http
