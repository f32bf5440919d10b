// Runs one model call through the shared outbound client and reads its
// answer as it streams. A redirect is refused (never followed), a failing
// status becomes the peer's redacted error text, and an answer without
// text is a failure: the assistant never shows an empty answer as success.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "assistant/model_requests.hpp"
#include "assistant/stream_reader.hpp"
#include "support/result.hpp"

namespace vexa::service::assistant {

struct CallLimits {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds idle{60'000};
    std::chrono::milliseconds total{120'000};
    std::size_t max_answer_bytes = 4 * 1024 * 1024;
    outbound::OwnListener own_listener;  // the service's own listener, never called
};

struct ModelReply {
    StreamedText answer;
    int status = 0;
    std::int64_t latency_ms = 0;
};

// What a failed call says, beside its message.
enum class CallFailure { TimedOut, Unreachable, Refused, Redirected, Empty, TooLarge };

struct CallError {
    CallFailure kind = CallFailure::Unreachable;
    int upstream_status = 0;  // 0 when no answer came
    std::string message;      // redacted, fit to answer
    std::int64_t latency_ms = 0;
};

// label names the peer in messages ("Ollama", "openai", ...).
Result<ModelReply> run_model_call(const ModelCall& call, const CallLimits& limits, const std::string& label,
                                  CallError& error);

// The same outbound limits for a plain (not streamed) call, as the probes use.
outbound::Request with_limits(outbound::Request request, const CallLimits& limits);

}  // namespace vexa::service::assistant
