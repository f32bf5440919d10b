// Asks a mapped top-level window to close the way a window manager's close
// button does: a WM_DELETE_WINDOW client message. Xvfb runs no window
// manager, and xdotool can only destroy or kill, which is not a close request.
#pragma once

#include <string>

namespace vexa::shell::test {

// The number of mapped top-level windows titled `title`.
int count_mapped_windows(const std::string& title);

// Sends the close request to every mapped top-level window titled `title`;
// answers how many were asked.
int request_close_of_mapped_windows(const std::string& title);

}  // namespace vexa::shell::test
