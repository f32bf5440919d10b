#include "assistant/model_call.hpp"

#include "assistant/redaction.hpp"

namespace vexa::service::assistant {

namespace {

using Clock = std::chrono::steady_clock;

// What is kept of a failing answer's body for its error text.
constexpr std::size_t kErrorBodyBytes = 16 * 1024;

}  // namespace

outbound::Request with_limits(outbound::Request request, const CallLimits& limits) {
    request.connect_timeout = limits.connect;
    request.idle_timeout = limits.idle;
    request.total_timeout = limits.total;
    request.max_answer_bytes = limits.max_answer_bytes;
    return request;
}

Result<ModelReply> run_model_call(const ModelCall& call, const CallLimits& limits, const std::string& label,
                                  CallError& error) {
    StreamReader reader(call.format);
    std::string head;  // the first bytes, for the error text of a failing status
    outbound::Request r;
    r.method = "POST";
    r.url = call.url;
    r.headers = call.headers;
    r.body = call.body;
    r = with_limits(std::move(r), limits);
    r.on_chunk = [&](std::string_view piece) {
        if (head.size() < kErrorBodyBytes) head.append(piece.substr(0, kErrorBodyBytes - head.size()));
        reader.feed(piece);
        return true;
    };
    auto started = Clock::now();
    auto answer = outbound::call(r, limits.own_listener);
    auto latency = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    error.latency_ms = latency;
    auto failed = [&](CallFailure kind, int status, std::string message) -> Result<ModelReply> {
        error.kind = kind;
        error.upstream_status = status;
        error.message = std::move(message);
        return fail(kind == CallFailure::TimedOut ? ErrorKind::TimedOut : ErrorKind::Other, error.message);
    };
    if (!answer) {
        const std::string& m = answer.error().message;
        CallFailure kind = answer.error().kind == ErrorKind::TimedOut ? CallFailure::TimedOut
                           : m == outbound::kTooLarge                 ? CallFailure::TooLarge
                                                                      : CallFailure::Unreachable;
        return failed(kind, 0, label + ": " + m);
    }
    if (answer->status >= 300 && answer->status < 400)
        return failed(
            CallFailure::Redirected, answer->status,
            label + " answered with a redirect (" + std::to_string(answer->status) + "), which is not followed.");
    if (answer->status < 200 || answer->status >= 300) {
        std::string text = upstream_error_text(head, call.secrets);
        std::string message = label + " answered " + std::to_string(answer->status);
        if (!text.empty()) message += ": " + text;
        return failed(CallFailure::Refused, answer->status, message);
    }
    reader.finish();
    ModelReply reply{reader.result(), answer->status, latency};
    if (!reply.answer.error.empty())
        return failed(CallFailure::Refused, answer->status,
                      label + " reported an error: " + redact_secrets(reply.answer.error, call.secrets));
    if (reply.answer.text.find_first_not_of(" \t\r\n") == std::string::npos)
        return failed(CallFailure::Empty, answer->status, label + " returned an empty answer.");
    return reply;
}

}  // namespace vexa::service::assistant
