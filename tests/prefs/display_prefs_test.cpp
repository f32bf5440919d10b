#include "prefs/display_prefs.hpp"

#include <gtest/gtest.h>

#include "prefs/recording_event_sink.hpp"
#include "support/temp_dir.hpp"

namespace vexa::prefs {
namespace {

using test::RecordingEventSink;
using test::TempDir;

TEST(DisplayPrefs, EmittersAnnounceWhatTheFileHoldsAndNothingWhenItIsAbsent) {
    TempDir dir;
    RecordingEventSink sink;
    ASSERT_TRUE(emit_cockpit_display_prefs_changed(dir.path(), sink));
    ASSERT_TRUE(emit_cockpit_project_scope_changed(dir.path(), sink));
    EXPECT_TRUE(sink.events.empty());

    dir.write("cockpit_display_prefs.json", R"({"z": 1, "a": {"y": [3, 1], "b": null}})");
    dir.write("cockpit_project_scope.json", R"({"appMode": "sandbox", "extra": 1})");
    broadcast_stored_cockpit_prefs(dir.path(), sink);
    ASSERT_EQ(sink.events.size(), 2u);
    EXPECT_EQ(sink.events[0].first, "vexa://cockpit-display-prefs-changed");
    EXPECT_EQ(sink.events[0].second, R"({"prefs":{"a":{"b":null,"y":[3,1]},"z":1}})");
    EXPECT_EQ(sink.events[1].first, "vexa://cockpit-project-scope-changed");
    EXPECT_EQ(sink.events[1].second, R"({"scope":{"mode":null,"projectName":null,"appMode":"sandbox"}})");
}

TEST(DisplayPrefs, BroadcastDropsADamagedFileAndStillAnnouncesTheOther) {
    TempDir dir;
    RecordingEventSink sink;
    dir.write("cockpit_display_prefs.json", "[1]");
    dir.write("cockpit_project_scope.json", R"({"mode": "one"})");
    EXPECT_FALSE(emit_cockpit_display_prefs_changed(dir.path(), sink));
    broadcast_stored_cockpit_prefs(dir.path(), sink);
    ASSERT_EQ(sink.events.size(), 1u);
    EXPECT_EQ(sink.events[0].first, "vexa://cockpit-project-scope-changed");

    sink.failing = true;
    auto failed = emit_cockpit_project_scope_changed(dir.path(), sink);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "event delivery failed");
    broadcast_stored_cockpit_prefs(dir.path(), sink);  // errors dropped
}

}  // namespace
}  // namespace vexa::prefs
