/*
 * Calls two groups of shell commands directly, with no window, page or running shell. The
 * assistant snapshot test follows one value through being stored, announced to a sink and read
 * back, including a sink that refuses. The background monitoring test collects launcher log lines
 * to see which calls count as a change. Both work on state that outlives a single call, so the
 * order of steps matters and each test ends by putting its state back.
 */
#include "shell/core_commands.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app_state/launcher_log_sink.hpp"
#include "shell/shell_state.hpp"

namespace vexa::shell {
namespace {

struct RecordingSink : prefs::EventSink {
    std::vector<std::pair<std::string, std::string>> events;
    bool broken = false;
    Result<void> emit(std::string_view event, std::string_view payload) override {
        // Fails before recording, so a refused event leaves no trace in events.
        if (broken) return fail(ErrorKind::Other, "event channel closed");
        events.emplace_back(event, payload);
        return ok();
    }
};

// One test: the assistant state is process-wide, so its history is walked in order.
TEST(CoreCommands, AssistantSnapshotIsStoredAnnouncedAndReadBack) {
    EXPECT_EQ(load_assistant_context_snapshot_command(), nullptr) << "null before any snapshot";

    RecordingSink sink;
    const auto snapshot = nlohmann::json::parse(R"({"zeta":1,"alpha":{"b":2,"a":[3,1]}})");
    ASSERT_TRUE(set_assistant_context_snapshot_command(snapshot, sink));
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, "vexa://assistant-context-snapshot");
    // The input has zeta before alpha, but nlohmann::json keeps object keys in sorted order, so
    // alpha comes first in the text. Array order is data and stays [3,1].
    EXPECT_EQ(sink.events[0].second, R"({"alpha":{"a":[3,1],"b":2},"zeta":1})") << "the snapshot itself, keys sorted";
    EXPECT_EQ(load_assistant_context_snapshot_command().dump(), R"({"alpha":{"a":[3,1],"b":2},"zeta":1})");

    sink.broken = true;
    auto r = set_assistant_context_snapshot_command(nlohmann::json("kept"), sink);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "event channel closed");
    EXPECT_EQ(load_assistant_context_snapshot_command(), "kept") << "stored even when the announcement fails";

    sink.broken = false;
    // Storing null brings the state back to what it was before any snapshot.
    ASSERT_TRUE(set_assistant_context_snapshot_command(nullptr, sink));
    EXPECT_EQ(load_assistant_context_snapshot_command(), nullptr);
}

TEST(CoreCommands, BackgroundMonitoringIsAFlagWhoseChangesAreLogged) {
    std::vector<std::string> lines;
    app_state::set_launcher_log_sink([&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_FALSE(background_monitoring_state().enabled());
    // Four calls, two changes: false on false is silent, true logs the on line, the repeated true
    // is silent, and the final false logs the off line.
    ASSERT_TRUE(set_background_monitoring_command(false));
    ASSERT_TRUE(set_background_monitoring_command(true));
    EXPECT_TRUE(background_monitoring_state().enabled());
    ASSERT_TRUE(set_background_monitoring_command(true));
    ASSERT_TRUE(set_background_monitoring_command(false));
    EXPECT_FALSE(background_monitoring_state().enabled());
    // The sink holds a reference to the local vector, so it is detached before the vector goes out
    // of scope.
    app_state::set_launcher_log_sink({});
    EXPECT_EQ(lines, (std::vector<std::string>{std::string(kBackgroundMonitoringOnLine),
                                               std::string(kBackgroundMonitoringOffLine)}))
        << "only changes";
}

}  // namespace
}  // namespace vexa::shell
