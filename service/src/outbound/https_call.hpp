// One outbound HTTP(S) call of the service over libcurl: to a provider, a
// delivery service or a local model runtime. Every call is bounded (connect,
// idle and total time-outs, an answer-size cap), never follows a redirect (a
// 3xx comes back as the answer, for the caller to refuse), and always
// verifies certificates. VEXA_TLS_CA_FILE names one extra trusted CA file
// (tests stand peers in with their own CA); the system's roots stay trusted.
// Nothing here logs: headers and bodies carry keys and prompts.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "outbound/own_listener.hpp"
#include "support/result.hpp"

namespace vexa::service::outbound {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
    std::string method = "GET";
    std::string url;
    Headers headers;
    std::string body;  // sent for any method but GET and HEAD
    std::chrono::milliseconds connect_timeout{10000};
    std::chrono::milliseconds total_timeout{10000};
    // A call that moves no byte either way for this long ends as stalled;
    // zero leaves only the total time-out.
    std::chrono::milliseconds idle_timeout{0};
    std::size_t max_answer_bytes = 1024 * 1024;
    // Set for streamed answers: each piece of the body as it arrives (the
    // answer's body then stays empty). Returning false ends the call early,
    // and the answer says it was stopped. Pieces still count toward the cap.
    std::function<bool(std::string_view)> on_chunk;
};

struct Answer {
    int status = 0;
    Headers headers;  // names lower-cased, in arrival order, of the final answer
    std::string body;
    bool stopped = false;  // on_chunk asked to end the call

    // The first header of that (lower-case) name, or empty.
    std::string header(std::string_view lower_name) const;
};

// Failure kinds: TimedOut for the total or idle time-out, InvalidInput for
// an address that is not http(s), the service's own, or an answer over the cap, Other for a peer
// that could not be reached or whose certificate is not trusted. The
// messages are the fixed texts below.
inline constexpr const char* kTimedOut = "The request did not finish in time.";
inline constexpr const char* kStalled = "The answer stalled and the request was ended.";
inline constexpr const char* kUnreachable = "The server could not be reached.";
inline constexpr const char* kUntrusted = "The server's certificate is not trusted.";
inline constexpr const char* kTooLarge = "The answer is too large.";
inline constexpr const char* kBadAddress = "The address is not an http or https URL.";

// libcurl's global set-up runs when the service registers its routes. A
// connection to `own` is never opened: the call fails with kOwnListener.
Result<Answer> call(const Request& request, const OwnListener& own);

}  // namespace vexa::service::outbound
