// The start-up sequence. The set-up hook runs on the UI thread as the run loop
// starts: it starts the launcher log and hands everything else to the
// "vexa-startup" worker, so the UI thread never waits for the backend. The
// worker launches the backend, publishes the API base, then has the UI thread
// run eight steps one at a time, waiting for each (the main window, five
// hidden prewarms, the tray, the global shortcuts), and last moves the
// sentinel listener to its own thread.
//
// A failed backend launch, a failed main window, or a step that cannot reach
// the UI thread is a start-up failure: logged, flagged, the backend stopped,
// the run loop asked to exit with 1. Other step failures are logged by the
// steps themselves and start-up goes on. The quitting flag is checked before
// every step; once it is up the worker only logs the cancellation and ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::shell {

// What the steps do; the surfaces, the tray and the shortcuts slot in here.
// Every call runs on the UI thread.
class StartupSteps {
public:
    virtual ~StartupSteps() = default;
    // Step 0: create (or reuse) the main window, show and focus it. Its error
    // text ends start-up.
    virtual Result<void> present_main_window(const std::string& api_base) = 0;
    // Steps 1-5: build the surface's window hidden unless it already exists.
    // nullopt when the window exists afterwards, else the creation error.
    virtual std::optional<std::string> prewarm_surface(std::string_view label, const std::string& api_base) = 0;
    // Step 6 and step 7 log their own failures.
    virtual void create_tray() = 0;
    virtual void register_global_shortcuts() = 0;
};

struct PrewarmTarget {
    std::string_view label;
    std::string_view log_name;  // as it appears in the launcher log
};

// Steps 1 to 5, in order.
inline constexpr std::array<PrewarmTarget, 5> kPrewarmTargets{{
    {"cockpit", "Detached cockpit window"},
    {"cockpit-mini", "Mini cockpit window"},
    {"halo", "HALO window"},
    {"ghost", "Ghost window"},
    {"assistant", "Detached assistant window"},
}};

inline constexpr int kStartupStepCount = 8;
inline constexpr std::chrono::milliseconds kPrewarmPause{500};

// What the backend launch reported.
struct BackendLaunchOutcome {
    std::optional<std::uint16_t> port;  // present when healthy
    bool cancelled = false;             // the launch gave up because the app is quitting
    std::string error;                  // the failure's display text
};

// Everything the worker touches outside the steps, so that the sequencing
// can be driven by a fake in tests.
class StartupHost {
public:
    virtual ~StartupHost() = default;
    virtual BackendLaunchOutcome launch_backend_and_wait_healthy() = 0;
    virtual void store_api_base(const std::string& api_base) = 0;
    // Queues the task on the UI thread. An error when the loop is gone; a task
    // the loop drops without running is destroyed, which the worker notices.
    virtual Result<void> post_to_ui(std::function<void()> task) = 0;
    virtual void request_exit(int code) = 0;
    // Takes the recorded backend out of its state and stops its tree.
    virtual void stop_recorded_backend() = 0;
    virtual UniqueFd take_instance_listener() = 0;
    virtual Result<void> start_listener_thread(UniqueFd listener) = 0;
    virtual bool quitting() = 0;
    virtual void mark_startup_failed() = 0;
    virtual void pause(std::chrono::milliseconds duration) = 0;
    virtual void log(std::string_view message) = 0;
    virtual void write_stderr(std::string_view line) = 0;
};

// One step, on the UI thread. Only step 0 can fail.
Result<void> run_startup_step(StartupSteps& steps, StartupHost& host, const std::string& api_base, int step);

// "{name} prewarmed." or the failure's log and standard-error lines.
void log_prewarm_result(StartupHost& host, std::string_view log_name, const std::optional<std::string>& error);

// The worker's whole sequence; all outcomes are logged or acted on inside.
void run_desktop_startup(StartupHost& host, StartupSteps& steps);

// The set-up hook's work, on the UI thread: start the launcher log, log,
// start the worker through spawn_worker. An error when the worker could not
// be created (logged here).
Result<void> run_shell_setup(std::string_view identifier, const std::function<Result<void>()>& spawn_worker);

}  // namespace vexa::shell
