// Waiting for the started backend to answer GET /health and proving that the
// answering listener is the child this shell started. Every request reads at
// most 64 KiB and keeps its whole deadline inside poll, so a listener that
// trickles bytes cannot hold start-up; only a 200 status line counts.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_state/backend_state.hpp"
#include "support/result.hpp"

namespace vexa::backend {

inline constexpr auto kHealthWaitLimit = std::chrono::seconds(20);
inline constexpr auto kHealthPollPause = std::chrono::milliseconds(100);
inline constexpr std::size_t kHealthAnswerLimit = 64 * 1024;

struct HttpTimeouts {
    std::chrono::milliseconds connect, read, write;
};
inline constexpr HttpTimeouts kWaitTimeouts{std::chrono::milliseconds(300), std::chrono::milliseconds(500),
                                            std::chrono::milliseconds(500)};
inline constexpr HttpTimeouts kProbeTimeouts{std::chrono::milliseconds(300), std::chrono::milliseconds(800),
                                             std::chrono::milliseconds(500)};

// "GET /health HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n".
std::string health_request(std::uint16_t port);
// The whole answer as text, or nothing (refused, timed out, too long, not UTF-8).
std::optional<std::string> fetch_health_answer(std::uint16_t port, const HttpTimeouts& timeouts);
bool is_status_200(const std::string& answer);
std::optional<nlohmann::json> health_body(const std::string& answer);

// The JSON body of the health answer, whatever its status; nothing when there is none.
std::optional<nlohmann::json> probe_backend_health(std::uint16_t port);

// "exit code: 3"; a code with its highest bit set in hexadecimal.
std::string render_exit_status(std::uint32_t code);

enum class BackendExitKind { Running, Exited, NoChild };
struct BackendExitState {
    BackendExitKind kind = BackendExitKind::Running;
    std::uint32_t exit_code = 0;
};
Result<BackendExitState> poll_backend_exit(app_state::BackendState& state);

// Called once before the first poll with the pause between polls: it may
// wait, at most that long, for a sign that the backend is about to answer.
using FirstPollCue = std::function<void(std::chrono::milliseconds)>;

// Success when a 200 answer naming this process as owner came from a
// listener proven to be the stored child; otherwise one of the fixed texts.
// The limit counts from the call, the cue's wait included.
Result<void> wait_for_backend_health(app_state::BackendState& state, std::uint16_t port,
                                     std::chrono::milliseconds limit = kHealthWaitLimit,
                                     const FirstPollCue& before_first_poll = {});

}  // namespace vexa::backend
