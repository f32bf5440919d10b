/*
 * Asks the backend on this machine to approve a change of limits before the caller stores it.
 * validate_limits_with_backend compares the two limit subsets and, only when they differ, builds a
 * body and a request, runs one exchange and judges the start of the answer. A refusal, a failed
 * exchange and a backend that is no longer running all come back as errors, so the caller must
 * stop on an error and write nothing.
 */
#include "provider_limits/limits_validation.hpp"

#include "app_state/app_mode.hpp"
#include "provider_limits/canonical_json.hpp"
#include "support/loopback_http.hpp"

namespace vexa::provider_limits {

namespace {

constexpr std::size_t kMaxAnswerBytes = 65536;

}  // namespace

// Both halves are already complete JSON texts, so joining them by hand keeps their canonical
// bytes. A null stored state gives "before":{}.
std::string validation_request_body(const Json& stored, const Json& incoming) {
    return "{\"before\":" + canonical_text(canonical_json(limit_subset(stored))) +
           ",\"next\":" + canonical_text(canonical_json(limit_subset(incoming))) + "}";
}

std::string validation_request(std::uint16_t port, std::string_view mode, std::string_view token,
                               std::string_view body) {
    std::string out;
    out += "POST /limits/validate-provider-state HTTP/1.1\r\n";
    out += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    out += "X-Vexa-Mode: ";
    out += mode;
    out += "\r\nX-Vexa-Local-Token: ";
    out += token;
    out += "\r\nContent-Type: application/json\r\n";
    // size() counts bytes, as this header requires: an "é" in UTF-8 counts as two.
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

// 13 is the length of "HTTP/1.1 200 ". The closing space keeps a longer number such as 2001 from
// passing, and other success codes such as 204 are refused too.
bool is_accepted_answer(std::string_view answer) {
    return answer.size() >= 13 && (answer.starts_with("HTTP/1.1 200 ") || answer.starts_with("HTTP/1.0 200 "));
}

Result<void> validate_limits_with_backend(std::uint16_t port, std::string_view mode, std::string_view token,
                                          const Json& stored, const Json& incoming,
                                          const std::function<bool(std::uint16_t port)>& backend_still_running,
                                          const ValidationTimeouts& timeouts) {
    const Json before = limit_subset(stored);
    const Json next = limit_subset(incoming);
    // Equal limits need no backend, so such a call succeeds while none is running, and its mode is
    // not checked. A change from 100 to 100.0 counts as a difference and is sent.
    if (canonical_text(before) == canonical_text(next)) return ok();
    if (!app_state::is_exact_mode_word(mode)) return fail(ErrorKind::InvalidInput, "Invalid settings mode");
    const std::string body = validation_request_body(stored, incoming);

    const std::string request = validation_request(port, mode, token, body);
    // Only the status line matters, so a long answer is cut, not refused.
    VEXA_ASSIGN_OR_RETURN(const std::string answer,
                          loopback_http_exchange({port,
                                                  request,
                                                  {std::chrono::milliseconds(timeouts.connect_ms),
                                                   std::chrono::milliseconds(timeouts.write_ms),
                                                   std::chrono::milliseconds(timeouts.read_ms)},
                                                  kMaxAnswerBytes,
                                                  LongAnswer::Cut,
                                                  [&]() -> Result<void> {
                                                      // An empty function counts as not running; calling
                                                      // it would throw.
                                                      if (backend_still_running && backend_still_running(port))
                                                          return ok();
                                                      return fail(ErrorKind::Other, std::string(kValidationRefused));
                                                  }}));
    if (!is_accepted_answer(answer)) return fail(ErrorKind::Other, std::string(kValidationRefused));
    return ok();
}

}  // namespace vexa::provider_limits
