/*
 * Polls a loopback port with GET /health until the answer can be tied to the child held in the
 * shared backend state. An answer counts only when its status is 200, its body names this process
 * as owner, and the listener check confirms the pid it reports. Between polls the child's exit is
 * checked, so a dead or removed child ends the wait before the time limit does. The state's mutex
 * is taken for short steps and is not held during requests or pauses.
 */
#include "backend/health.hpp"

#include <unistd.h>
#include <thread>

#include "support/ascii.hpp"
#include "support/loopback_http.hpp"
#include "support/utf8.hpp"
#include "windows_runtime/listeners.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::backend {

namespace {

using Clock = std::chrono::steady_clock;

// Expects an object. A missing key, a string such as "12", a fraction such as 12.0 and a negative
// number all give nothing, so a malformed pid cannot match a real one.
std::optional<std::uint64_t> unsigned_member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    auto v = it->get<std::int64_t>();
    if (v < 0) return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

struct ReportedOwner {
    std::optional<std::uint64_t> owner_pid;
    std::optional<std::uint64_t> pid;
};
// The two pids are read independently: an answer without a usable "instance" object leaves both
// empty, and an empty owner_pid compares unequal to any pid.
ReportedOwner reported_owner(const std::optional<nlohmann::json>& answer) {
    ReportedOwner out;
    if (!answer || !answer->is_object()) return out;
    auto instance = answer->find("instance");
    if (instance == answer->end() || !instance->is_object()) return out;
    out.owner_pid = unsigned_member(*instance, "owner_pid");
    out.pid = unsigned_member(*instance, "pid");
    return out;
}

std::string host_port(std::uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

}  // namespace

std::string health_request(std::uint16_t port) {
    return "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
}

std::optional<std::string> fetch_health_answer(std::uint16_t port, const HttpTimeouts& timeouts) {
    const std::string request = health_request(port);
    auto answer = loopback_http_exchange(
        {port, request, {timeouts.connect, timeouts.write, timeouts.read}, kHealthAnswerLimit, LongAnswer::Refuse, {}});
    if (!answer || !is_valid_utf8(*answer)) return std::nullopt;
    return std::move(*answer);
}

// For "HTTP/1.1 200 OK" the first space is at 8, so "200" is compared at 9 and position 12 must be
// a space or the end of the line; "HTTP/1.1 2000" fails on that last test.
bool is_status_200(const std::string& answer) {
    std::string line = answer.substr(0, answer.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "HTTP/1.x 200 ..." only: a body or reason phrase holding 200 is no status.
    auto sp = line.find(' ');
    if (sp == std::string::npos || !line.starts_with("HTTP/")) return false;
    return line.compare(sp + 1, 3, "200") == 0 && (line.size() == sp + 4 || line[sp + 4] == ' ');
}

std::optional<nlohmann::json> health_body(const std::string& answer) {
    auto split = answer.find("\r\n\r\n");
    if (split == std::string::npos) return std::nullopt;
    const std::string_view body = trim_ascii_whitespace(std::string_view(answer).substr(split + 4));
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of
    // throwing.
    auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
}

std::optional<nlohmann::json> probe_backend_health(std::uint16_t port) {
    auto answer = fetch_health_answer(port, kProbeTimeouts);
    if (!answer) return std::nullopt;
    return health_body(*answer);
}

std::string render_exit_status(std::uint32_t code) {
    // So 3 gives "exit code: 3" and 0xC0000005 gives "exit code: 0xc0000005".
    if ((code & 0x80000000u) != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", code);
        return std::string("exit code: 0x") + hex;
    }
    return "exit code: " + std::to_string(code);
}

Result<BackendExitState> poll_backend_exit(app_state::BackendState& state) {
    // Held over both the test for a child and the exit query, so the record cannot be replaced
    // between them by a launch, which takes the same mutex.
    std::lock_guard lock(state.mutex);
    if (!state.process) return BackendExitState{BackendExitKind::NoChild, 0};
    VEXA_ASSIGN_OR_RETURN(auto check, windows_runtime::try_wait_backend(*state.process));
    if (!check.exited) return BackendExitState{};
    return BackendExitState{BackendExitKind::Exited, check.exit_code};
}

Result<void> wait_for_backend_health(app_state::BackendState& state, std::uint16_t port,
                                     std::chrono::milliseconds limit, const FirstPollCue& before_first_poll) {
    const auto start = Clock::now();
    const auto own_pid = static_cast<std::uint64_t>(::getpid());
    const std::string where = host_port(port);
    if (before_first_poll) before_first_poll(kHealthPollPause);
    for (;;) {
        // Tested only between rounds: a request already under way finishes first, and a limit of
        // zero fails without sending one.
        if (Clock::now() - start >= limit)
            return fail(ErrorKind::Other,
                        "Vexa backend did not report healthy on " + where + " within " +
                            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                            " seconds.");
        auto answer = fetch_health_answer(port, kWaitTimeouts);
        if (answer && is_status_200(*answer)) {
            // The answer's own body names its owner: no second request.
            auto owner = reported_owner(health_body(*answer));
            // The range test comes before the cast to 32 bits, which would turn 4294967297 into 1.
            if (owner.owner_pid == own_pid && owner.pid && *owner.pid < (1ull << 32)) {
                // This lock must end with its block, because poll_backend_exit below locks the
                // same mutex.
                std::lock_guard lock(state.mutex);
                if (state.process) {
                    auto owned = windows_runtime::listener_is_owned_by_backend(*state.process, "127.0.0.1", port,
                                                                               static_cast<std::uint32_t>(*owner.pid));
                    if (!owned)
                        return fail(ErrorKind::Other,
                                    "Native backend ownership could not be corroborated: " + owned.error().message);
                    // A plain "not owned" is not final: the loop goes on to the exit checks and
                    // asks again.
                    if (*owned) return ok();
                }
            }
            // A 200 that did not prove ownership, together with an exited child, means another
            // backend answers on this port, so the error names that owner instead of reporting a
            // bare exit.
            VEXA_ASSIGN_OR_RETURN(auto exit, poll_backend_exit(state));
            if (exit.kind == BackendExitKind::Exited) {
                std::string owner_text = owner.owner_pid ? "Some(" + std::to_string(*owner.owner_pid) + ")" : "None";
                return fail(ErrorKind::Other,
                            "Vexa backend exited (" + render_exit_status(exit.exit_code) + ") and port " + where +
                                " is answered by a different backend (owner pid " + owner_text + ").");
            }
        }
        // Also reached when nothing answered. NoChild means the record was taken out of the state
        // during the wait, so there is nothing left to wait for.
        VEXA_ASSIGN_OR_RETURN(auto exit, poll_backend_exit(state));
        if (exit.kind == BackendExitKind::Exited)
            return fail(ErrorKind::Other, "Vexa backend exited before becoming healthy on " + where +
                                              " (status: " + render_exit_status(exit.exit_code) + ").");
        if (exit.kind == BackendExitKind::NoChild)
            return fail(ErrorKind::Other,
                        "Vexa backend process was stopped before it became healthy on " + where + ".");
        std::this_thread::sleep_for(kHealthPollPause);
    }
}

}  // namespace vexa::backend
