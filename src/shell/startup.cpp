/*
 * Drives start-up from a worker thread while window work stays on the UI thread. The worker waits
 * for the backend, stores the API base, then posts one step at a time and blocks on a one-shot
 * reply before posting the next, so steps never overlap. A task dropped by the loop closes its
 * reply, which becomes a start-up failure instead of an endless wait. Quitting turns what would be
 * a failure into a logged cancellation.
 */
#include "shell/startup.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app_state/api_base_state.hpp"
#include "app_state/launcher_log_sink.hpp"
#include "shell/launcher_log.hpp"
#include "support/ascii.hpp"

namespace vexa::shell {

namespace {

constexpr std::string_view kCancelledLine = "Desktop startup cancelled: Vexa is quitting.";

// A one-shot reply from the UI thread. The sending end lives inside the
// posted task; when the task is destroyed without having sent (the loop
// dropped it), the channel closes and the waiting worker wakes with nothing.
class StepReply {
public:
    // Owned jointly by both ends, so a task destroyed late still finds the mutex alive. Closed
    // without a result means the task was dropped.
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<Result<void>> result;
        bool closed = false;
    };

    class Sender {
    public:
        explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
        // A copy's destructor would close the channel while the other sender still meant to use
        // it.
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        // Also runs after send(), where finish() finds the channel closed and keeps the result
        // already stored.
        ~Sender() { finish(std::nullopt); }
        void send(Result<void> result) { finish(std::move(result)); }

    private:
        void finish(std::optional<Result<void>> result) {
            std::lock_guard lock(shared_->mutex);
            if (shared_->closed) return;
            shared_->result = std::move(result);
            shared_->closed = true;
            shared_->changed.notify_all();
        }
        std::shared_ptr<Shared> shared_;
    };

    StepReply() : shared_(std::make_shared<Shared>()) {}
    // Wrapped in a shared_ptr because std::function needs a copyable callable and Sender is not
    // one. Take one sender per reply: the first one destroyed closes the channel for all.
    std::shared_ptr<Sender> sender() const { return std::make_shared<Sender>(shared_); }

    // The step's result, or nullopt when the task was dropped unfinished.
    std::optional<Result<void>> wait() {
        std::unique_lock lock(shared_->mutex);
        // Tests closed rather than result, since a dropped task leaves no result. The test also
        // covers a reply that arrived before the wait began.
        shared_->changed.wait(lock, [&] { return shared_->closed; });
        // The result is moved out, so wait() is good for one call.
        return std::move(shared_->result);
    }

private:
    std::shared_ptr<Shared> shared_;
};

// Ends start-up with a failure, unless the app is already quitting, in which
// case the failure is only the shutdown's doing.
void fail_startup(StartupHost& host, const std::string& message) {
    if (host.quitting()) {
        host.log(kCancelledLine);
        return;
    }
    host.log("Desktop startup failed: " + message);
    host.mark_startup_failed();
    host.write_stderr("[vexa-desktop] startup failed: " + message + "\n");
    // The backend is stopped before the exit is requested, so the stop does not depend on what the
    // run loop does afterwards.
    host.stop_recorded_backend();
    host.request_exit(1);
}

// Posts one step and waits for it. nullopt: the step ran (its failure, if
// any, is in `step_result`); otherwise the start-up failure's message.
std::optional<std::string> post_step(StartupHost& host, StartupSteps& steps, const std::string& api_base, int step,
                                     Result<void>& step_result) {
    StepReply reply;
    auto sender = reply.sender();
    // Capturing steps and host by reference holds because the worker does not leave wait() until
    // the task has sent or been destroyed.
    auto posted = host.post_to_ui(
        [&steps, &host, api_base, step, sender]() { sender->send(run_startup_step(steps, host, api_base, step)); });
    // If the worker kept its copy, a dropped task would not destroy the Sender and wait() would
    // block for good.
    sender.reset();  // from here on only the posted task holds the sending end
    if (!posted) return "main thread is unavailable: " + posted.error().message;
    auto result = reply.wait();
    if (!result) return std::string("a main-thread startup task was dropped before it finished");
    step_result = std::move(*result);
    return std::nullopt;
}

}  // namespace

void log_prewarm_result(StartupHost& host, std::string_view log_name, const std::optional<std::string>& error) {
    if (!error) {
        host.log(std::string(log_name) + " prewarmed.");
        return;
    }
    host.log(std::string(log_name) + " prewarm failed; continuing with on-demand open: " + *error);
    // The log keeps the name's case while standard error gets it in lower case: "HALO window"
    // becomes "halo window prewarm failed: ...".
    host.write_stderr("[vexa-desktop] " + ascii_lowercase(log_name) + " prewarm failed: " + *error + "\n");
}

Result<void> run_startup_step(StartupSteps& steps, StartupHost& host, const std::string& api_base, int step) {
    if (step == 0) {
        auto shown = steps.present_main_window(api_base);
        if (!shown) {
            // Skipped while quitting, because the worker then logs the cancellation instead.
            if (!host.quitting()) host.log("Main window creation failed: " + shown.error().message);
            return shown;
        }
        return ok();
    }
    // Step 1 maps to index 0 ("cockpit") and step 5 to index 4 ("assistant"). A failed prewarm is
    // logged and still returns ok, so the window can be opened on demand later.
    if (step >= 1 && step <= static_cast<int>(kPrewarmTargets.size())) {
        const PrewarmTarget& target = kPrewarmTargets[static_cast<std::size_t>(step - 1)];
        log_prewarm_result(host, target.log_name, steps.prewarm_surface(target.label, api_base));
        return ok();
    }
    // These numbers are literals that follow the five prewarms. A sixth target would claim step 6
    // above and the tray would never be created, so they and kStartupStepCount must move with the
    // array.
    if (step == 6) steps.create_tray();
    if (step == 7) steps.register_global_shortcuts();
    return ok();
}

void run_desktop_startup(StartupHost& host, StartupSteps& steps) {
    const BackendLaunchOutcome launch = host.launch_backend_and_wait_healthy();
    if (!launch.port) {
        // Checks the flag as well as the outcome, since quitting may begin after the launch had
        // already failed for another reason.
        if (launch.cancelled || host.quitting()) {
            host.log(kCancelledLine);
            return;
        }
        fail_startup(host, launch.error);
        return;
    }
    const std::string api_base = app_state::api_base_for_port(*launch.port);
    host.log("Backend reported healthy on port " + std::to_string(*launch.port) + ".");
    // Stored before the first step is posted, so the base is in place by the time any window is
    // built.
    host.store_api_base(api_base);

    for (int step = 0; step < kStartupStepCount; ++step) {
        if (host.quitting()) {
            host.log(kCancelledLine);
            return;
        }
        if (step == 1) {
            // Lets the main window paint before five more web views compete with it.
            host.pause(kPrewarmPause);
            // Quitting may have begun during the 500 ms pause, after the check at the top of the
            // loop.
            if (host.quitting()) {
                host.log(kCancelledLine);
                return;
            }
        }
        Result<void> step_result;
        // A step that could not be posted or was dropped ends start-up whatever its number, unlike
        // a step that ran and failed.
        if (auto broken = post_step(host, steps, api_base, step, step_result)) {
            fail_startup(host, *broken);
            return;
        }
        if (!step_result && step == 0) {
            fail_startup(host, step_result.error().message);
            return;
        }
    }
    host.log("Main window ready with API base " + api_base + ".");
    host.log("Desktop shell startup completed.");

    // By now the windows are up, so a failure here is only reported and the app keeps running
    // without the listener thread.
    if (auto started = host.start_listener_thread(host.take_instance_listener()); !started) {
        host.write_stderr("[vexa-desktop] the single-instance listener thread could not be created: " +
                          started.error().message + "\n");
        return;
    }
    host.log("Single-instance sentinel listening on loopback.");
}

// Runs on the UI thread, so spawn_worker has to return without waiting for the worker's sequence.
// The log is started first so that the lines below have somewhere to go.
Result<void> run_shell_setup(std::string_view identifier, const std::function<Result<void>()>& spawn_worker) {
    start_launcher_log(identifier);
    app_state::launcher_log("Desktop shell setup started.");
    auto spawned = spawn_worker();
    if (!spawned) {
        app_state::launcher_log("Startup worker could not be created: " + spawned.error().message);
        return spawned;
    }
    app_state::launcher_log("Desktop shell setup returned; backend launch continues off the UI thread.");
    return ok();
}

}  // namespace vexa::shell
