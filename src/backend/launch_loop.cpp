/*
 * Starts the backend sidecar and retries until one attempt is healthy or the attempts run out.
 * Each attempt prepares the runtime folder, resolves the sidecar, picks a port, spawns the child
 * into the shared state and waits for its health. Only a failed spawn or a failed health wait
 * leads to another attempt; preparation errors, quitting and an unconfirmed cleanup end the
 * launch. A child that did not become healthy is taken out of the state and its process tree
 * stopped before the next attempt.
 */
#include "backend/launch_loop.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstdio>

#include "app_state/launcher_log_sink.hpp"
#include "app_state/process_flags.hpp"
#include "backend/backend_stop.hpp"
#include "backend/first_output_watch.hpp"
#include "backend/spawn_contract.hpp"
#include "context/identity.hpp"
#include "support/unique_fd.hpp"
#include "windows_runtime/listeners.hpp"
#include "windows_runtime/proc_stat.hpp"

namespace vexa::backend {

namespace {

using app_state::launcher_log;

// The line is assembled first and written with one call, so other stdio output of this process
// cannot land between the prefix and the text.
void stderr_line(const std::string& text) {
    std::string line = "[vexa-desktop] " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Tests that a loopback port can be bound and listened on, and returns its number. Port 0 lets the
// kernel pick a free one. The socket lives only for this call, which leaves the port for the child
// to bind.
Result<std::uint16_t> bind_and_read_port(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fail(os_error("socket", errno));
    // A TIME_WAIT left by the last run must not push the backend to a random port.
    int one = 1;
    (void)::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return fail(os_error("bind", errno));
    // Only a listening socket holds the port against another listener.
    if (::listen(fd.get(), 1) != 0) return fail(os_error("listen", errno));
    // Overwrites addr with the bound address; this is how a request for port 0 learns the number
    // the kernel chose.
    socklen_t len = sizeof addr;
    if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return fail(os_error("getsockname", errno));
    return ntohs(addr.sin_port);
}

// An error that is neither a spawn error nor a cancellation and carries no layout; the launch loop
// returns such an error at once instead of retrying.
BackendLaunchError plain(std::string message) {
    return BackendLaunchError{false, std::nullopt, false, std::move(message)};
}

}  // namespace

// Marked as cancelled so that the launch loop does not retry it, even though it is also marked as
// a spawn error.
BackendLaunchError backend_launch_cancelled_error() {
    return BackendLaunchError{true, std::nullopt, true, "Vexa is quitting; backend launch abandoned."};
}

// A production identity tries the preferred port first and falls back to a kernel-chosen one on
// any failure, but when_held runs only if the port was in use. With 8000 taken, the result might
// be 40123, with a warning on stderr and in the launcher log. Other identities never try the
// preferred port. An error comes back only when the port 0 request fails.
Result<std::uint16_t> choose_backend_port(const std::string& identifier, std::uint16_t preferred,
                                          const std::function<void()>& when_held) {
    if (context::is_production_identity(identifier)) {
        auto bound = bind_and_read_port(preferred);
        if (bound) return *bound;
        if (bound.error().os_code == EADDRINUSE && when_held) when_held();
        VEXA_ASSIGN_OR_RETURN(std::uint16_t actual, bind_and_read_port(0));
        const std::string p = std::to_string(preferred), a = std::to_string(actual);
        std::string warning = "WARNING: port " + p +
                              " is already in use, so this instance started its backend on port " + a +
                              " instead. The Vexa browser extension posts Zodovira telemetry to http://localhost:" + p +
                              " ONLY, so Zodovira ingest will NOT reach this instance. Run `npm run backend:preflight` "
                              "to see which process owns port " +
                              p + "; if it is an orphaned Vexa sidecar, stop it and relaunch.";
        stderr_line(warning);
        launcher_log("[vexa-desktop] " + warning);
        return actual;
    }
    VEXA_ASSIGN_OR_RETURN(std::uint16_t actual, bind_and_read_port(0));
    std::string line = "isolated identity " + identifier + " selected ephemeral backend port " + std::to_string(actual);
    stderr_line(line);
    launcher_log(line);
    return actual;
}

// Only logs: it signals no process, and a failed inspection just ends it, so the port choice does
// not depend on its outcome.
void check_stale_listeners(const SidecarSearchRoots& roots, std::uint16_t port) {
    auto candidates = existing_sidecar_candidates(roots);
    auto inspection = windows_runtime::inspect_port_listeners("127.0.0.1", port);
    if (!inspection.ok()) return;
    for (const auto& listener : inspection.listeners) {
        windows_runtime::ProcStat stat;
        if (!windows_runtime::read_proc_stat(static_cast<pid_t>(std::stoul(listener.pid)), stat)) continue;
        const std::string& command = listener.image_path;
        if (command.empty()) continue;
        bool orphan = false;
        // Parent pid 1 is what a process gets when its own parent has died and init adopted it.
        // Both this and a path equal to one of the sidecar candidates are needed: the same program
        // under parent 4321 is logged as no orphan.
        if (stat.ppid == 1) {
            // Compared in canonical form, so that a symlink or a relative part in one path does
            // not hide a match.
            auto own = windows_runtime::canonical_path(command);
            for (const auto& candidate : candidates) {
                auto c = windows_runtime::canonical_path(candidate.string());
                if (own && c && *own == *c) orphan = true;
            }
        }
        if (orphan) continue;  // recognised, and left alone
        launcher_log("Port " + std::to_string(port) + " is held by pid " + listener.pid + " (" + command + ", parent " +
                     std::to_string(stat.ppid) +
                     "); it is not an orphan of this app's backend, so it was left running.");
    }
}

// The mutex stays locked from the quitting test through the spawn to the store, so callers must
// not hold it already.
Result<LaunchIntoState> launch_backend_into_state(app_state::BackendState& state, BackendLaunch launch) {
    std::lock_guard lock(state.mutex);
    // Read under the lock: a child is either stored where the exit handling
    // will find it, or not started at all.
    if (app_state::is_set(app_state::APP_QUITTING)) return LaunchIntoState::RefusedQuitting;
    SpawnRequest request{launch.runtime_dir, launch.database_path, launch.port, launch.local_token};
    // A failed spawn returns here, before the pid slot or the older record is touched.
    VEXA_ASSIGN_OR_RETURN(auto child, spawn_backend_child(std::move(launch.command), request));
    // Copied before the child is moved into the state. The slot gives the caller the pid without
    // locking the state again.
    if (launch.pid_slot != nullptr) *launch.pid_slot = child.pid;
    state.process.reset();  // an older record ends with its tree
    state.process.emplace(std::move(child));
    return LaunchIntoState::Started;
}

// Returns the first healthy launch, the first error that rules out a retry, or the last failure
// once the attempts are used up.
BackendLaunchResult launch_backend_and_wait_healthy(const BackendLaunchConfig& config) {
    std::optional<std::string> last_failure;
    const bool production = context::is_production_identity(config.identifier);
    for (int attempt = 1; attempt <= kLaunchAttempts; ++attempt) {
        if (app_state::is_set(app_state::APP_QUITTING)) return backend_launch_cancelled_error();

        // Declared outside the lambda because the health wait and the messages after it need them,
        // and inside the loop so that each attempt starts without leftovers from the one before.
        std::optional<SidecarLayout> layout;
        std::uint32_t pid = 0;
        std::uint16_t port = 0;
        std::filesystem::path runtime_dir;
        std::optional<FirstOutputWatch> first_output;
        // Steps up to the spawn; an error here is an attempt error.
        auto attempt_error = [&]() -> std::optional<BackendLaunchError> {
            auto data = config.app_data_dir();
            if (!data) return plain(data.error().message);
            runtime_dir = *data / "runtime";
            std::error_code ec;
            std::filesystem::create_directories(runtime_dir, ec);
            if (ec) return plain(ec.message());
            const auto database_path = *data / "vexa.db";
            auto roots = config.search_roots();
            if (!roots) return plain(roots.error().message);
            // Resolved again on each attempt, after a failed one may have raised
            // ONEDIR_SIDECAR_FAILED. The port is chosen again too, so it can differ between
            // attempts.
            auto sidecar = resolve_backend_sidecar(*roots);
            if (!sidecar) return plain(sidecar.error().message);
            auto chosen = choose_backend_port(config.identifier, config.preferred_port,
                                              [&] { check_stale_listeners(*roots, config.preferred_port); });
            if (!chosen) return plain(chosen.error().message);
            port = *chosen;
            struct stat st {};
            if (::stat(sidecar->path.c_str(), &st) != 0) {
                launcher_log("Packaged backend sidecar path resolved but does not exist: " + sidecar->path.string());
                return plain("Packaged backend sidecar not found: " + sidecar->path.string());
            }
            windows_runtime::LaunchDescription command;
            command.program = sidecar->path.string();
            // Only isolated identities get the extra environment, built from their own data folder
            // and identifier.
            if (!production) {
                auto again = config.app_data_dir();
                if (!again) return plain(again.error().message);
                add_isolated_identity_environment(command, *again, config.identifier);
            }
            // Errors before this point carry no layout and end the launch; a failed spawn carries
            // it, which is what allows a retry.
            layout = sidecar->layout;
            // Before the spawn, so that no line the child writes is missed.
            if (auto watched = FirstOutputWatch::start(runtime_dir, std::string(kBackendErrorLog)))
                first_output.emplace(std::move(*watched));
            auto started = launch_backend_into_state(
                *config.state,
                BackendLaunch{std::move(command), runtime_dir, database_path, port, config.local_token, &pid});
            if (!started)
                return BackendLaunchError{true, layout, false,
                                          "Could not start the backend sidecar: " + started.error().message};
            if (*started == LaunchIntoState::RefusedQuitting) return backend_launch_cancelled_error();
            return std::nullopt;
        }();

        if (attempt_error) {
            // Tested before the retry rules: while a cleanup is unconfirmed, an earlier process
            // may still be running, and another start could put a second one beside it.
            if (app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED)) return *attempt_error;
            if (!attempt_error->spawn_error || attempt_error->cancelled || !attempt_error->layout)
                return *attempt_error;
            // The order of the operands matters: the flag must not be raised when a different
            // layout failed.
            if (*attempt_error->layout == SidecarLayout::OneDir &&
                app_state::raise_flag(app_state::ONEDIR_SIDECAR_FAILED))
                launcher_log("Onedir sidecar could not be started (" + attempt_error->message +
                             "); the next attempt uses the legacy single-file sidecar if this bundle carries one.");
            // Kept for the final error in case no later attempt succeeds; a later failure replaces
            // it.
            last_failure =
                "Backend start attempt " + std::to_string(attempt) + "/3 failed: " + attempt_error->message + ".";
            continue;
        }

        launcher_log("Backend spawned (pid " + std::to_string(pid) + ", port " + std::to_string(port) +
                     "); waiting for /health off the UI thread.");
        // The backend reports its listener on its error log: the first poll
        // asks once that line is there rather than pausing after a refusal.
        auto healthy = wait_for_backend_health(*config.state, port, config.health_limit,
                                               [&first_output](std::chrono::milliseconds bound) {
                                                   // The watch is optional. If it could not be started,
                                                   // the cue returns at once and polling begins without
                                                   // waiting for the log.
                                                   if (first_output) (void)first_output->wait(bound);
                                               });
        // The child stays stored in the state, which goes on owning it. The layout is set here,
        // since the lambda gives no error only after a spawn.
        if (healthy) return BackendLaunchOutcome{runtime_dir, pid, port, *layout};

        // The failed child must be gone before the next attempt, which would use the same runtime
        // folder and database. Nothing is taken if the record was already removed, for example by
        // a stop during the wait; if the app is quitting, the test at the top of the next attempt
        // then cancels the launch.
        if (auto taken = take_backend_process(*config.state)) stop_backend_process_tree(std::move(*taken));
        // Ends the loop even with attempts left, because the old process tree may still be alive.
        if (app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED))
            return plain("Backend cleanup could not be confirmed; refusing another startup attempt.");
        launcher_log("Backend attempt " + std::to_string(attempt) + " process tree stopped and reaped (leader pid " +
                     std::to_string(pid) + ") before retry/final failure.");
        const std::string& error = healthy.error().message;
        if (*layout == SidecarLayout::OneDir && app_state::raise_flag(app_state::ONEDIR_SIDECAR_FAILED))
            launcher_log("Onedir sidecar did not become healthy (" + error +
                         "); the next attempt uses the legacy single-file sidecar if this bundle carries one.");
        last_failure = "Backend start attempt " + std::to_string(attempt) + "/3 failed: " + error + ". See " +
                       (runtime_dir / kBackendErrorLog).string() + " for backend logs.";
    }
    // The fallback text applies only if no attempt recorded a failure.
    return plain(last_failure.value_or("Backend did not start successfully."));
}

}  // namespace vexa::backend
