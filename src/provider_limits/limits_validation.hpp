// Asking the local backend whether a change of limits may be stored. The
// shell sends the stored and the new limit subsets over one plain HTTP/1.1
// exchange to 127.0.0.1 and relies only on the answer's status line; which
// changes are acceptable is the backend's business.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "provider_limits/limit_subset.hpp"
#include "support/result.hpp"

namespace vexa::provider_limits {

inline constexpr std::string_view kValidationRefused =
    "Native limit settings were not saved: canonical validation failed or is unavailable. Review the current limits.";

// {"before":<subset of stored>,"next":<subset of incoming>}, both canonical.
std::string validation_request_body(const Json& stored, const Json& incoming);

// The whole request: head lines ended by CR LF, an empty line, the body.
std::string validation_request(std::uint16_t port, std::string_view mode, std::string_view token,
                               std::string_view body);

// Only "HTTP/1.1 200 " or "HTTP/1.0 200 " (with the space) at the start passes.
bool is_accepted_answer(std::string_view answer);

struct ValidationTimeouts {
    int connect_ms = 600;
    int read_ms = 3000;
    int write_ms = 3000;
};

// Succeeds at once when the two subsets are equal. Otherwise connects to
// 127.0.0.1:port and, just before the token goes out, asks
// backend_still_running(port) so the token never reaches a process that took
// over a port the backend gave up. Socket failures answer their own text;
// each phase (connect, send, the whole answer) has its own deadline.
Result<void> validate_limits_with_backend(std::uint16_t port, std::string_view mode, std::string_view token,
                                          const Json& stored, const Json& incoming,
                                          const std::function<bool(std::uint16_t port)>& backend_still_running,
                                          const ValidationTimeouts& timeouts = {});

}  // namespace vexa::provider_limits
