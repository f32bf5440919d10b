/*
 * Checks how the process exit code follows from the run loop's code and two failure flags, and
 * that ending the loop raises the quitting flag, stops the backend and waits, in that order.
 */
#include "shell/exit_handling.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vexa::shell {
namespace {

TEST(ExitHandling, ExitCodeIsTheRunLoopsUnlessAFailureWasRecorded) {
    // A recorded failure gives 1 whatever the loop returned: 7 with both flags set becomes 1,
    // while 1 without flags stays 1.
    struct Case {
        int run_code;
        bool startup_failed, unconfirmed;
        int expected;
    } cases[] = {
        {0, false, false, 0}, {1, false, false, 1}, {0, true, false, 1}, {0, false, true, 1}, {7, true, true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exit_code_rule(c.run_code, c.startup_failed, c.unconfirmed), c.expected)
            << c.run_code << c.startup_failed << c.unconfirmed;
}

struct RecordingShutdown : BackendShutdown {
    std::atomic<bool>* quitting = nullptr;
    std::vector<std::string> calls;
    void stop_recorded_backend() override {
        // The flag is sampled at the moment of the stop, so a late raise would show as quitting=0.
        calls.push_back(std::string("stop quitting=") + (quitting->load() ? "1" : "0"));
    }
    void wait_for_backend_cleanup() override { calls.push_back("wait"); }
};

TEST(ExitHandling, RaisesQuittingBeforeStoppingThenWaitsOnEveryExitEvent) {
    std::atomic<bool> quitting{false};
    RecordingShutdown backend;
    backend.quitting = &quitting;
    handle_run_loop_ending(quitting, backend);
    handle_run_loop_ending(quitting, backend);  // the exit event after the exit request
    EXPECT_TRUE(quitting.load());
    EXPECT_EQ(backend.calls, (std::vector<std::string>{"stop quitting=1", "wait", "stop quitting=1", "wait"}));
}

}  // namespace
}  // namespace vexa::shell
