// Starting the backend and not returning until the backend on the chosen
// loopback port answered its health request and its listener was proven to
// be our child: at most three attempts, each attempt's whole tree stopped
// before the next. Runs on the start-up worker, never on the UI thread; the
// exit handling may stop the child at any moment meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "app_state/backend_state.hpp"
#include "backend/health.hpp"
#include "backend/sidecar_resolution.hpp"
#include "support/result.hpp"
#include "windows_runtime/launch_description.hpp"

namespace vexa::backend {

inline constexpr std::uint16_t kPreferredBackendPort = 8000;
inline constexpr int kLaunchAttempts = 3;

struct BackendLaunchConfig {
    std::string identifier;                                       // the build identifier
    std::function<Result<std::filesystem::path>()> app_data_dir;  // asked afresh at each use
    std::string local_token;
    std::function<Result<SidecarSearchRoots>()> search_roots = default_search_roots;
    std::uint16_t preferred_port = kPreferredBackendPort;
    std::chrono::milliseconds health_limit = kHealthWaitLimit;
    app_state::BackendState* state = &app_state::backend_state();
};

struct BackendLaunchOutcome {
    std::filesystem::path runtime_dir;
    std::uint32_t pid = 0;
    std::uint16_t port = 0;
    SidecarLayout layout = SidecarLayout::OneFile;
};

// Either an attempt error naming its layout (BackendSpawnError, possibly
// cancelled) or a plain error carrying a text.
struct BackendLaunchError {
    bool spawn_error = false;
    std::optional<SidecarLayout> layout;
    bool cancelled = false;
    std::string message;
};
using BackendLaunchResult = std::variant<BackendLaunchOutcome, BackendLaunchError>;

BackendLaunchError backend_launch_cancelled_error();

BackendLaunchResult launch_backend_and_wait_healthy(const BackendLaunchConfig& config);

// Production identity: the preferred port when it binds, otherwise an
// ephemeral one with the warning, after `when_held` (the stale-listener
// check) when another socket holds the preferred port; isolated identity:
// always ephemeral. A free port costs one bind and nothing more: looking for
// the holder reads every process's descriptors.
Result<std::uint16_t> choose_backend_port(const std::string& identifier, std::uint16_t preferred,
                                          const std::function<void()>& when_held = {});

// Logs who holds the preferred port when it is not an orphan of this app's
// backend; never stops anything.
void check_stale_listeners(const SidecarSearchRoots& roots, std::uint16_t port);

struct BackendLaunch {
    windows_runtime::LaunchDescription command;
    std::filesystem::path runtime_dir;
    std::filesystem::path database_path;
    std::uint16_t port = 0;
    std::string local_token;
    std::uint32_t* pid_slot = nullptr;
};
enum class LaunchIntoState { Started, RefusedQuitting };
// Under the state's lock: refuses while quitting, else spawns and stores the
// record (releasing, and so ending, any older one).
Result<LaunchIntoState> launch_backend_into_state(app_state::BackendState& state, BackendLaunch launch);

}  // namespace vexa::backend
