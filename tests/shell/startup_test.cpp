/*
 * Runs run_desktop_startup against two fakes that write each effect as a line into one shared
 * trace, so order and failure paths are checked without a window system. The host fake runs a
 * posted task inline, which puts the lines of a UI step at a fixed place among the worker's own. A
 * test sets fields of the fakes before the run, to make the launch, a step or a post fail or to
 * let quitting begin after a chosen step, and then compares the whole trace or its end. Nothing
 * resets the trace or the post counter, so a pair of fakes serves one run.
 */
#include "shell/startup.hpp"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <vector>

namespace vexa::shell {
namespace {

using Trace = std::vector<std::string>;

// Records every effect of the worker and of the steps in one ordered trace.
struct FakeHost : StartupHost {
    Trace trace;
    // A healthy launch unless a test replaces it: a port, not cancelled, no message. The failing
    // outcomes leave the port empty and carry a text instead.
    BackendLaunchOutcome launch{8123, false, ""};
    bool quitting_now = false;
    std::optional<int> refuse_post_at;  // the loop is gone when this step is posted
    std::optional<int> drop_at;         // the loop drops this step without running it
    int posted = 0;

    BackendLaunchOutcome launch_backend_and_wait_healthy() override {
        trace.push_back("launch");
        return launch;
    }
    void store_api_base(const std::string& base) override { trace.push_back("api " + base); }
    Result<void> post_to_ui(std::function<void()> task) override {
        // The number is taken before either check, so a refused or dropped post uses one up too.
        // Counting starts at 0, and an unset optional equals no step.
        const int step = posted++;
        if (refuse_post_at == step) return fail(ErrorKind::Other, "the run loop has stopped");
        // The caller sees success here, so it can learn of the loss only through the destruction
        // of the task, not through the result of the post.
        if (drop_at == step) return ok();  // the task is destroyed unrun when this returns
        task();
        return ok();
    }
    void request_exit(int code) override { trace.push_back("exit " + std::to_string(code)); }
    void stop_recorded_backend() override { trace.push_back("stop backend"); }
    UniqueFd take_instance_listener() override {
        // An empty descriptor will do, because start_listener_thread ignores its argument and only
        // the order of the two calls is recorded.
        trace.push_back("take listener");
        return UniqueFd();
    }
    Result<void> start_listener_thread(UniqueFd) override {
        trace.push_back("listener thread");
        return ok();
    }
    bool quitting() override { return quitting_now; }
    void mark_startup_failed() override { trace.push_back("STARTUP_FAILED"); }
    void pause(std::chrono::milliseconds d) override { trace.push_back("pause " + std::to_string(d.count())); }
    void log(std::string_view m) override { trace.push_back("log " + std::string(m)); }
    void write_stderr(std::string_view line) override { trace.push_back("stderr " + std::string(line)); }
};

// The steps write through host, so it must be set before a run. The fixture does that in its
// constructor; tests that build their own pair do it by hand.
struct FakeSteps : StartupSteps {
    FakeHost* host = nullptr;
    std::optional<std::string> main_window_error;
    std::map<std::string, std::string> prewarm_errors;
    std::string quit_during;  // the step action after which the app starts quitting

    void after(const std::string& action) {
        // The action is recorded before quitting is raised, so the step that triggers it still
        // shows as done and the change is noticed at the next call of quitting().
        host->trace.push_back(action);
        if (action == quit_during) host->quitting_now = true;
    }
    Result<void> present_main_window(const std::string& base) override {
        after("main window " + base);
        if (main_window_error) return fail(ErrorKind::Other, *main_window_error);
        return ok();
    }
    std::optional<std::string> prewarm_surface(std::string_view label, const std::string&) override {
        after("prewarm " + std::string(label));
        if (auto it = prewarm_errors.find(std::string(label)); it != prewarm_errors.end()) return it->second;
        return std::nullopt;
    }
    void create_tray() override { after("tray"); }
    void register_global_shortcuts() override { after("shortcuts"); }
};

struct Startup : ::testing::Test {
    FakeHost host;
    FakeSteps steps;
    Startup() { steps.host = &host; }
    Trace run() {
        run_desktop_startup(host, steps);
        return host.trace;
    }
};

TEST_F(Startup, RunsTheEightStepsInOrderWithOnePauseThenHandsOverTheListener) {
    // The whole trace is compared, so an added, missing or moved line fails. Port 8123 of the
    // default launch must come back in the API base, and the listener is taken only after the
    // completion line.
    const Trace expected{
        "launch",
        "log Backend reported healthy on port 8123.",
        "api http://127.0.0.1:8123",
        "main window http://127.0.0.1:8123",
        "pause 500",
        "prewarm cockpit",
        "log Detached cockpit window prewarmed.",
        "prewarm cockpit-mini",
        "log Mini cockpit window prewarmed.",
        "prewarm halo",
        "log HALO window prewarmed.",
        "prewarm ghost",
        "log Ghost window prewarmed.",
        "prewarm assistant",
        "log Detached assistant window prewarmed.",
        "tray",
        "shortcuts",
        "log Main window ready with API base http://127.0.0.1:8123.",
        "log Desktop shell startup completed.",
        "take listener",
        "listener thread",
        "log Single-instance sentinel listening on loopback.",
    };
    EXPECT_EQ(run(), expected);
}

TEST_F(Startup, AFailedPrewarmIsLoggedAndStartupGoesOn) {
    steps.prewarm_errors["halo"] = "window build failed";
    const Trace trace = run();
    // std::search finds only an unbroken run, so "prewarm ghost" must follow the failure lines
    // directly. The stderr line uses the raw label and carries its own newline.
    const Trace around{"prewarm halo",
                       "log HALO window prewarm failed; continuing with on-demand open: window build failed",
                       "stderr [vexa-desktop] halo window prewarm failed: window build failed\n", "prewarm ghost"};
    EXPECT_NE(std::search(trace.begin(), trace.end(), around.begin(), around.end()), trace.end());
    EXPECT_EQ(trace.back(), "log Single-instance sentinel listening on loopback.");
}

// Every start-up failure ends the same way: the failure lines, the flag, the
// backend stopped, exit 1, and no listener hand-over.
Trace failure_tail(const std::string& message) {
    return {"log Desktop startup failed: " + message, "STARTUP_FAILED",
            "stderr [vexa-desktop] startup failed: " + message + "\n", "stop backend", "exit 1"};
}

TEST_F(Startup, ABackendLaunchFailureEndsStartupWithExitOne) {
    // No port and cancelled left false makes this a real failure. The same empty port with
    // cancelled set is expected to end as a plain cancellation.
    host.launch = BackendLaunchOutcome{std::nullopt, false, "backend sidecar not found"};
    Trace expected{"launch"};
    for (auto& line : failure_tail("backend sidecar not found")) expected.push_back(line);
    EXPECT_EQ(run(), expected);
}

TEST_F(Startup, AMainWindowFailureEndsStartupWithExitOne) {
    steps.main_window_error = "cannot build the window";
    Trace expected{"launch", "log Backend reported healthy on port 8123.", "api http://127.0.0.1:8123",
                   "main window http://127.0.0.1:8123", "log Main window creation failed: cannot build the window"};
    for (auto& line : failure_tail("cannot build the window")) expected.push_back(line);
    EXPECT_EQ(run(), expected);
}

TEST_F(Startup, AStepThatCannotReachTheUiThreadIsAStartupFailure) {
    // A refused post has an error text, which is appended to the message. A dropped one has
    // reported success, so its message is the same at step 0 and at step 6.
    struct Case {
        std::optional<int> refuse, drop;
        std::string message;
    } cases[] = {
        {3, std::nullopt, "main thread is unavailable: the run loop has stopped"},
        {std::nullopt, 0, "a main-thread startup task was dropped before it finished"},
        {std::nullopt, 6, "a main-thread startup task was dropped before it finished"},
    };
    for (const auto& c : cases) {
        FakeHost h;
        FakeSteps s;
        s.host = &h;
        h.refuse_post_at = c.refuse;
        h.drop_at = c.drop;
        run_desktop_startup(h, s);
        const Trace tail = failure_tail(c.message);
        // Guards the subtraction below: with a trace shorter than the tail, the iterator would lie
        // before begin().
        ASSERT_GE(h.trace.size(), tail.size());
        EXPECT_EQ(Trace(h.trace.end() - static_cast<long>(tail.size()), h.trace.end()), tail) << c.message;
    }
}

TEST_F(Startup, QuittingCancelsAtTheNextCheckAndNeverFails) {
    // The second field is the line expected just before the cancellation. A prewarm still logs its
    // success after quitting began, so that log line comes last there, while the tray step logs
    // nothing of its own.
    struct Case {
        std::string quit_during;
        std::string last_action;
    } cases[] = {
        {"main window http://127.0.0.1:8123", "main window http://127.0.0.1:8123"},  // checked after the pause
        {"prewarm cockpit-mini", "log Mini cockpit window prewarmed."},
        {"tray", "tray"},
    };
    for (const auto& c : cases) {
        FakeHost h;
        FakeSteps s;
        s.host = &h;
        s.quit_during = c.quit_during;
        run_desktop_startup(h, s);
        ASSERT_GE(h.trace.size(), 2u);
        EXPECT_EQ(h.trace.back(), "log Desktop startup cancelled: Vexa is quitting.") << c.quit_during;
        const std::string before = h.trace[h.trace.size() - 2];
        // The pause is accepted for the first case, where it is recorded between the main window
        // step and the check.
        EXPECT_TRUE(before == c.last_action || before == "pause 500") << before;
        for (const auto& line : h.trace) {
            EXPECT_NE(line, "STARTUP_FAILED");
            EXPECT_NE(line, "take listener");
        }
    }
}

TEST_F(Startup, ALaunchThatEndsWhileQuittingOnlyLogsTheCancellation) {
    // Either sign is enough: a launch that says it was cancelled, or a failed launch while the
    // host is quitting. The launch's own message must not show up, as the trace has just two
    // lines.
    struct Case {
        bool cancelled, quitting;
    } cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        FakeHost h;
        FakeSteps s;
        s.host = &h;
        h.launch = BackendLaunchOutcome{std::nullopt, c.cancelled, "health wait cancelled"};
        h.quitting_now = c.quitting;
        run_desktop_startup(h, s);
        EXPECT_EQ(h.trace, (Trace{"launch", "log Desktop startup cancelled: Vexa is quitting."}));
    }
}

TEST_F(Startup, AMainWindowFailureWhileQuittingIsOnlyACancellation) {
    // The step raises quitting before it returns its error, so the caller finds quitting() already
    // true when it handles the failure.
    steps.main_window_error = "window destroyed";
    steps.quit_during = "main window http://127.0.0.1:8123";
    const Trace trace = run();
    EXPECT_EQ(trace.back(), "log Desktop startup cancelled: Vexa is quitting.");
    // The usual "Main window creation failed" line is ruled out by this as well, not just the
    // common failure tail.
    for (const auto& line : trace) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
}

}  // namespace
}  // namespace vexa::shell
