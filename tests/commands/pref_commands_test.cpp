// What the preference commands do with the files, the events and the
// cockpit window, driven through the command table.
#include <gtest/gtest.h>

#include "commands/pref_commands.hpp"
#include "dispatch_fixture.hpp"
#include "prefs/pref_files.hpp"

namespace vexa::commands {
namespace {

using test::DispatchHarness;

// Unwraps a reply that should have succeeded. EXPECT is used because ASSERT needs a void function;
// on failure the test is marked failed and goes on with "". The error text is read only when the
// check fails, so r.error() is not touched on a good reply.
std::string ok_reply(Result<std::string> r) {
    EXPECT_TRUE(r) << r.error().message;
    return r ? *r : "";
}

// Follows both values through save, event and load. Display prefs are free-form JSON that comes
// back with keys sorted at each level, while the project scope has a fixed set of fields in a
// fixed order.
TEST(PrefCommands, DisplayPrefsAreStoredSortedAnnouncedAndReadBack) {
    DispatchHarness h;
    // The payload is deliberately out of order on two levels (b before a, d before c), so the
    // event and the load both have to show the sorted form.
    EXPECT_EQ(ok_reply(h.call("save_cockpit_display_prefs", R"({"prefs":{"b":1,"a":{"d":2,"c":3}}})")), "null");
    ASSERT_EQ(h.events.events.size(), 1u);
    EXPECT_EQ(h.events.events[0].first, "vexa://cockpit-display-prefs-changed");
    EXPECT_EQ(h.events.events[0].second, R"({"prefs":{"a":{"c":3,"d":2},"b":1}})");
    EXPECT_EQ(ok_reply(h.call("load_cockpit_display_prefs", "{}")), R"({"a":{"c":3,"d":2},"b":1})");

    // Without this the size check below would also count the display prefs event.
    h.events.events.clear();
    // The unknown key "other" is dropped, and the fields that were not sent, mode and appMode,
    // come back as null.
    EXPECT_EQ(ok_reply(h.call("save_cockpit_project_scope", R"({"scope":{"projectName":"vexa","other":1}})")), "null");
    ASSERT_EQ(h.events.events.size(), 1u);
    EXPECT_EQ(h.events.events[0].first, "vexa://cockpit-project-scope-changed");
    EXPECT_EQ(h.events.events[0].second, R"({"scope":{"mode":null,"projectName":"vexa","appMode":null}})");
    EXPECT_EQ(ok_reply(h.call("load_cockpit_project_scope", "{}")),
              R"({"mode":null,"projectName":"vexa","appMode":null})");
}

// The write comes before the event, so an error from this command does not mean that the old
// content is still on disk.
TEST(PrefCommands, AFailedAnnouncementIsReportedAlthoughTheFileIsWritten) {
    DispatchHarness h;
    h.events.failing = true;
    auto saved = h.call("save_cockpit_display_prefs", R"({"prefs":{"a":1}})");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, "event delivery failed");
    // Pins the stored format byte for byte: two-space indent and no newline at the end.
    EXPECT_EQ(h.dir->read("cockpit_display_prefs.json"), "{\n  \"a\": 1\n}");
}

// The three saves cover a merge with a good file, a damaged file, and a pin that fails after the
// write.
TEST(PrefCommands, SaveCockpitPrefsMergesClampsAndAppliesThePin) {
    DispatchHarness h;
    // Seeds the mode and position that the payload below leaves out, so their presence after the
    // save proves that they were taken from the file.
    ASSERT_TRUE(prefs::save_cockpit_prefs_file(
        h.dir->path(), prefs::CockpitPrefs{false, 0.9, true, "showcase", prefs::CockpitPosition{10, 20}}));
    // Opacity 0.2 lies below the lower bound and is stored as 0.4; expanded and pinned are taken
    // as sent.
    EXPECT_EQ(ok_reply(h.call("save_cockpit_prefs", R"({"prefs":{"expanded":true,"opacity":0.2,"pinned":false}})")),
              "null");
    EXPECT_EQ(ok_reply(h.call("load_cockpit_prefs", "{}")),
              R"({"expanded":true,"opacity":0.4,"pinned":false,"currentMode":"showcase","position":{"x":10,"y":20}})");
    // Exactly one line, although a load ran as well: only the save touches the window.
    EXPECT_EQ(h.log.calls, std::vector<std::string>{"apply_cockpit_pinned(false)"});

    // A damaged file is replaced from the defaults plus the payload.
    h.dir->write("cockpit_prefs.json", "");
    auto damaged = h.call("load_cockpit_prefs", "{}");
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().message.rfind("cockpit_prefs.json: parse error at line 1, column 1", 0), 0u);
    // Opacity 3 is cut to 1.0. The earlier showcase mode and the 10,20 position are gone, because
    // the damaged file had nothing to merge from and the defaults are live and null.
    EXPECT_EQ(ok_reply(h.call("save_cockpit_prefs", R"({"prefs":{"expanded":false,"opacity":3,"pinned":true}})")),
              "null");
    EXPECT_EQ(ok_reply(h.call("load_cockpit_prefs", "{}")),
              R"({"expanded":false,"opacity":1.0,"pinned":true,"currentMode":"live","position":null})");

    // A pin that cannot be applied is the command's error; the file stays written.
    h.log.failures["apply_cockpit_pinned"] = "window error: cockpit is gone";
    auto pinned = h.call("save_cockpit_prefs", R"({"prefs":{"expanded":true,"opacity":0.5,"pinned":true}})");
    ASSERT_FALSE(pinned);
    EXPECT_EQ(pinned.error().message, "window error: cockpit is gone");
    // Reads the file directly instead of through a command. The previous save stored expanded as
    // false, so true here can only come from the save that returned the error.
    EXPECT_TRUE(prefs::load_cockpit_prefs_file(h.dir->path())->expanded);
}

// Only position and size are carried over from the file. Gauge fields left out of the payload
// return to their defaults.
TEST(PrefCommands, SaveHaloPrefsKeepsTheStoredPlaceAndSizeWhenTheyAreLeftOut) {
    DispatchHarness h;
    // Position and size are stored by two separate calls, and the load below shows both, so the
    // second call must not wipe what the first one wrote.
    ASSERT_TRUE(prefs::store_halo_position(h.dir->path(), prefs::CockpitPosition{201, 101}));
    ASSERT_TRUE(prefs::store_halo_size(h.dir->path(), prefs::HaloSize{200.5, 100.5}));
    // An explicit null for position counts as left out, just like the missing size: 201,101 and
    // 200.5 by 100.5 both survive.
    EXPECT_EQ(ok_reply(h.call("save_halo_prefs",
                              R"({"prefs":{"gaugeCount":2,"gauges":[{"family":"f","option":"o"}],"position":null}})")),
              "null");
    EXPECT_EQ(
        ok_reply(h.call("load_halo_prefs", "{}")),
        R"({"gaugeCount":2,"gauges":[{"family":"f","option":"o"}],"position":{"x":201,"y":101},"size":{"width":200.5,"height":100.5}})");

    // Pairs may also be sent as arrays in field order: [1,2] becomes x 1, y 2 and [3,4] becomes
    // width 3.0, height 4.0. The gauge count of 2 saved before is not kept; it falls back to 1
    // with the default gauge.
    EXPECT_EQ(ok_reply(h.call("save_halo_prefs", R"({"prefs":{"position":[1,2],"size":[3,4]}})")), "null");
    EXPECT_EQ(
        ok_reply(h.call("load_halo_prefs", "{}")),
        R"({"gaugeCount":1,"gauges":[{"family":"global","option":"budgetPressure"}],"position":{"x":1,"y":2},"size":{"width":3.0,"height":4.0}})");

    // A damaged file is simply replaced by what was sent.
    h.dir->write("halo_prefs.json", "{");
    // With an unreadable file there is no place or size to carry over, so both end as null and the
    // save still succeeds.
    EXPECT_EQ(ok_reply(h.call("save_halo_prefs", R"({"prefs":{}})")), "null");
    EXPECT_EQ(
        ok_reply(h.call("load_halo_prefs", "{}")),
        R"({"gaugeCount":1,"gauges":[{"family":"global","option":"budgetPressure"}],"position":null,"size":null})");
}

// Known fields merge with the file, but unknown keys are taken from the latest payload alone.
TEST(PrefCommands, SaveGhostPrefsFillsAbsentFieldsAndReplacesTheExtraKeys) {
    DispatchHarness h;
    EXPECT_EQ(ok_reply(h.call("save_ghost_prefs",
                              R"({"prefs":{"position":{"x":1,"y":2},"size":[300,200],"visibleLines":["a"],"old":1}})")),
              "null");
    // A null visibleLines keeps the stored ["a"]. The extra key "old" vanishes because this
    // payload brings its own set of extras, and the keys inside "new" come back sorted.
    EXPECT_EQ(ok_reply(h.call("save_ghost_prefs", R"({"prefs":{"visibleLines":null,"new":{"z":1,"y":2}}})")), "null");
    EXPECT_EQ(
        ok_reply(h.call("load_ghost_prefs", "{}")),
        R"({"position":{"x":1,"y":2},"size":{"width":300.0,"height":200.0},"visibleLines":["a"],"new":{"y":2,"z":1}})");
    // An empty payload still replaces the extras, here with none, while the three known fields
    // stay.
    EXPECT_EQ(ok_reply(h.call("save_ghost_prefs", R"({"prefs":{}})")), "null");
    EXPECT_EQ(ok_reply(h.call("load_ghost_prefs", "{}")),
              R"({"position":{"x":1,"y":2},"size":{"width":300.0,"height":200.0},"visibleLines":["a"]})");
}

TEST(PrefCommands, SourceEvidenceStoreAndFileReads) {
    DispatchHarness h;
    // With no file yet, the load answers a default store.
    EXPECT_EQ(ok_reply(h.call("load_ghost_source_evidence", "{}")), R"({"records":{},"version":1})");
    // The load must not create a file for the default it just returned.
    EXPECT_TRUE(h.dir->empty());
    // The store is passed through without a check of its shape: a bare number is saved and read
    // back.
    EXPECT_EQ(ok_reply(h.call("save_ghost_source_evidence", R"({"store":42})")), "null");
    EXPECT_EQ(ok_reply(h.call("load_ghost_source_evidence", "{}")), "42");

    h.dir->write("evidence.json", R"({"k":"v"})");
    // The blanks around the path must be trimmed before the file is opened. Building the arguments
    // with dump() also escapes whatever the temp path contains.
    const std::string args = nlohmann::json{{"path", " " + h.dir->file("evidence.json") + " "}}.dump();
    EXPECT_EQ(ok_reply(h.call("read_ghost_source_evidence_file", args, "ghost")), R"({"k":"v"})");
    // The label is compared exactly, so "Ghost" and an empty label are refused as well. The path
    // is valid in each round, which leaves the window as the only reason to refuse.
    for (const char* window : {"main", "cockpit", "assistant", "Ghost", ""}) {
        auto refused = h.call("read_ghost_source_evidence_file", args, window);
        ASSERT_FALSE(refused) << window;
        EXPECT_EQ(refused.error().message, kSourceEvidenceGhostOnly);
    }
    // Sent from the ghost window to get past the label check; a path of blanks alone is empty
    // after trimming.
    auto blank = h.call("read_ghost_source_evidence_file", R"({"path":"  "})", "ghost");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().message, "source evidence path is required");
}

TEST(PrefCommands, AMissingDataFolderIsEveryPreferenceCommandsError) {
    DispatchHarness h;
    h.data_dir_error = "mkdir: Permission denied";
    // Each entry carries arguments the command accepts, so the folder is the only thing that can
    // fail. The cockpit entry uses the array form of the prefs: expanded, opacity, pinned.
    const std::pair<std::string, std::string> calls[] = {
        {"load_cockpit_prefs", "{}"},
        {"save_cockpit_prefs", R"({"prefs":[true,0.5,true]})"},
        {"load_halo_prefs", "{}"},
        {"save_halo_prefs", R"({"prefs":{}})"},
        {"load_ghost_prefs", "{}"},
        {"save_ghost_prefs", R"({"prefs":{}})"},
        {"load_cockpit_display_prefs", "{}"},
        {"save_cockpit_display_prefs", R"({"prefs":{}})"},
        {"load_cockpit_project_scope", "{}"},
        {"save_cockpit_project_scope", R"({"scope":{}})"},
        {"load_ghost_source_evidence", "{}"},
        {"save_ghost_source_evidence", R"({"store":{}})"},
    };
    for (const auto& [name, args] : calls) {
        auto reply = h.call(name, args);
        ASSERT_FALSE(reply) << name;
        EXPECT_EQ(reply.error().message, "mkdir: Permission denied") << name;
    }
    // save_cockpit_prefs must stop before it applies the pin when nothing could be stored.
    EXPECT_TRUE(h.log.calls.empty());
}

}  // namespace
}  // namespace vexa::commands
