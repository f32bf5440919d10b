// One-line log records on standard error, which the shell redirects into
// backend.stderr.log. Callers pass fixed texts and numbers only: never a
// token, key, PIN, request body or query string.
#pragma once

#include <string_view>

namespace vexa::service {

void log_line(std::string_view message);

}  // namespace vexa::service
