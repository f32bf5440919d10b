// Every command's argument binding: a good call reaches its body with the
// bound values, unrelated keys change nothing, and a missing or mistyped
// argument is refused with the invalid-argument text before anything runs.
#include <gtest/gtest.h>
#include <algorithm>
#include <set>

#include "dispatch_fixture.hpp"

namespace vexa::commands {
namespace {

using test::DispatchHarness;

// Drives the dispatcher over fakes: a command name and an argument text go in, and the reply, the
// recorded port calls, the data folder and the events are compared with expected values. One table
// holds a row per command, and the first test runs each row's good and bad arguments. The other
// tests cover what the table leaves out: the fixed refusal texts, near-miss names, argument texts
// that are not objects, null for optional arguments, and errors raised by a body. Each test that
// dispatches builds its own harness, so no state passes between tests.
struct Bad {
    std::string args;
    // The top-level argument the refusal must name. For a fault inside a struct this is still the
    // outer key, such as prefs, and the reason names the inner field.
    std::string key;
    // The exact text after the command name in the refusal; the whole message is compared, not
    // just a part.
    std::string reason;
};

// One command's row in the table. The good arguments are sent twice, once as written and once with
// extra keys, and must give the same reply and port call both times; each bad entry must be
// refused without a trace.
struct BindingCase {
    std::string name;
    std::string good;
    // Compared with the whole call log, so a second, unexpected call fails the row as well.
    std::string call;   // the port call the good arguments make; empty when the body is a preference body
    std::string reply;  // the good call's reply
    // Left empty for commands with no argument that could be refused.
    std::vector<Bad> bad;
    // The window the call comes from. Only read_ghost_source_evidence_file sets another one,
    // "ghost".
    std::string window = "main";
};

// Each use adds the key in backticks to complete the reason.
const std::string kMissing = "missing required key ";

// Builds the rows on demand because one of them needs the path of a file the test has just
// written. A new command needs a row here, or the coverage check in the first test fails.
std::vector<BindingCase> binding_cases(const std::string& evidence_path) {
    // What loading gives in an empty data folder. Replies are compared as text, so the key order
    // and the lack of spaces count as much as the values.
    const std::string cockpit_default =
        R"({"expanded":false,"opacity":0.94,"pinned":true,"currentMode":"live","position":null})";
    const std::string halo_default =
        R"({"gaugeCount":1,"gauges":[{"family":"global","option":"budgetPressure"}],"position":null,"size":null})";
    // Some good rows fix a rule of their own. " Sandbox" keeps its leading space, and a whole 420
    // reaches the port as 420.0. The snapshot's keys come out sorted, so b, a becomes a, b.
    // save_provider_state is given base_policy_revision, which is not the key it reads, so its
    // third value is null; the key it does read, basePolicyRevision, appears in the bad entry.
    // save_halo_prefs accepts the array [2] where save_ghost_prefs refuses []. A gaugeCount of 256
    // is one above what a u8 holds.
    std::vector<BindingCase> cases = {
        {"set_app_mode",
         R"({"mode":" Sandbox"})",
         R"(set_app_mode(" Sandbox"))",
         "null",
         {{"{}", "mode", kMissing + "`mode`"},
          {R"({"mode":null})", "mode", "invalid type: null, expected a string"},
          {R"({"mode":1})", "mode", "invalid type: integer `1`, expected a string"}}},
        {"set_background_monitoring",
         R"({"enabled":true,"state":false})",
         "set_background_monitoring(true)",
         "null",
         {{"{}", "enabled", kMissing + "`enabled`"},
          {R"({"enabled":1})", "enabled", "invalid type: integer `1`, expected a boolean"},
          {R"({"enabled":"true"})", "enabled", "invalid type: string, expected a boolean"}}},
        {"set_assistant_context_snapshot",
         R"({"snapshot":{"b":1,"a":2}})",
         R"(set_assistant_context_snapshot({"a":2,"b":1}))",
         "null",
         {{"{}", "snapshot", kMissing + "`snapshot`"}}},
        {"load_assistant_context_snapshot",
         R"({"state":1})",
         "load_assistant_context_snapshot()",
         R"({"thread":"t1"})",
         {}},
        {"show_main_window", "{}", "show_main_window()", "null", {}},
        {"open_detached_cockpit", "{}", "open_detached_cockpit()", "null", {}},
        {"hide_detached_cockpit", "{}", "hide_detached_cockpit()", "null", {}},
        {"toggle_detached_cockpit", "{}", "toggle_detached_cockpit()", "null", {}},
        {"open_mini_cockpit", "{}", "open_mini_cockpit()", "null", {}},
        {"hide_mini_cockpit", "{}", "hide_mini_cockpit()", "null", {}},
        {"open_halo_cockpit", "{}", "open_halo_cockpit()", "null", {}},
        {"hide_halo_cockpit", "{}", "hide_halo_cockpit()", "null", {}},
        {"toggle_halo_cockpit", "{}", "toggle_halo_cockpit()", "null", {}},
        {"open_ghost_window", "{}", "open_ghost_window()", "null", {}},
        {"hide_ghost_window_cmd", "{}", "hide_ghost_window()", "null", {}},
        {"open_detached_assistant", "{}", "open_detached_assistant()", "null", {}},
        {"hide_detached_assistant", "{}", "hide_detached_assistant()", "null", {}},
        {"resize_cockpit",
         R"({"height":420})",
         "resize_cockpit(null,420.0,null)",
         "null",
         {{R"({"width":300})", "height", kMissing + "`height`"},
          {R"({"height":"420"})", "height", "invalid type: string, expected f64"},
          {R"({"height":null})", "height", "invalid type: null, expected f64"},
          {R"({"width":"300","height":420})", "width", "invalid type: string, expected f64"},
          {R"({"height":420,"placement":5})", "placement", "invalid type: integer `5`, expected a string"}}},
        {"resize_mini_cockpit",
         R"({"width":320.5})",
         "resize_mini_cockpit(320.5)",
         "null",
         {{"{}", "width", kMissing + "`width`"},
          {R"({"width":true})", "width", "invalid type: boolean `true`, expected f64"}}},
        {"resize_assistant",
         R"({"height":300})",
         "resize_assistant(300.0)",
         "null",
         {{"{}", "height", kMissing + "`height`"}}},
        {"send_native_notification",
         R"({"title":"T","body":null})",
         R"(send_native_notification("T",null))",
         R"({"ok":true,"status":"posted_local"})",
         {{"{}", "title", kMissing + "`title`"},
          {R"({"title":1})", "title", "invalid type: integer `1`, expected a string"},
          {R"({"title":"T","body":2})", "body", "invalid type: integer `2`, expected a string"}}},
        {"get_autostart_state", "{}", "get_autostart_state()", R"({"enabled":false,"ok":true})", {}},
        {"set_autostart_state",
         R"({"enabled":false})",
         "set_autostart_state(false)",
         R"({"enabled":false,"ok":true})",
         {{R"({"enabled":0})", "enabled", "invalid type: integer `0`, expected a boolean"},
          {"{}", "enabled", kMissing + "`enabled`"}}},
        {"open_external_url",
         R"({"url":"https://example.test"})",
         R"(open_external_url("https://example.test"))",
         "null",
         {{"{}", "url", kMissing + "`url`"}, {R"({"url":null})", "url", "invalid type: null, expected a string"}}},
        {"read_system_clipboard_text", "{}", "read_system_clipboard_text()", R"("clip \"text\"")", {}},
        {"load_cockpit_prefs", "{}", "", cockpit_default, {}},
        {"save_cockpit_prefs",
         R"({"prefs":{"expanded":true,"opacity":0.5,"pinned":false,"currentMode":"x"}})",
         "apply_cockpit_pinned(false)",
         "null",
         {{"{}", "prefs", kMissing + "`prefs`"},
          {R"({"prefs":null})", "prefs", "invalid type: null, expected struct CockpitPrefsPayload"},
          {R"({"prefs":{"opacity":0.5}})", "prefs", "missing field `expanded`"},
          {R"({"prefs":{"expanded":true,"opacity":0.5}})", "prefs", "missing field `pinned`"},
          {R"({"prefs":{"expanded":1,"opacity":0.5,"pinned":true}})", "prefs",
           "invalid type: integer `1`, expected a boolean at `expanded`"}}},
        {"load_halo_prefs", "{}", "", halo_default, {}},
        {"save_halo_prefs",
         R"({"prefs":[2]})",
         "",
         "null",
         {{"{}", "prefs", kMissing + "`prefs`"},
          {R"({"prefs":"x"})", "prefs", "invalid type: string, expected struct HaloPrefs"},
          {R"({"prefs":{"gaugeCount":256}})", "prefs", "invalid value: integer `256`, expected u8 at `gaugeCount`"}}},
        {"load_ghost_prefs", "{}", "", R"({"position":null,"size":null,"visibleLines":null})", {}},
        {"save_ghost_prefs",
         R"({"prefs":{}})",
         "",
         "null",
         {{"{}", "prefs", kMissing + "`prefs`"},
          {R"({"prefs":[]})", "prefs", "invalid type: sequence, expected struct GhostPrefs"}}},
        {"load_cockpit_display_prefs", "{}", "", "null", {}},
        {"save_cockpit_display_prefs",
         R"({"prefs":{}})",
         "",
         "null",
         {{"{}", "prefs", kMissing + "`prefs`"},
          {R"({"prefs":[]})", "prefs", "invalid type: sequence, expected a map"},
          {R"({"prefs":null})", "prefs", "invalid type: null, expected a map"}}},
        {"load_cockpit_project_scope", "{}", "", "null", {}},
        {"save_cockpit_project_scope",
         R"({"scope":{"projectName":"p"}})",
         "",
         "null",
         {{"{}", "scope", kMissing + "`scope`"},
          {R"({"scope":null})", "scope", "invalid type: null, expected struct CockpitProjectScope"},
          {R"({"scope":{"mode":1}})", "scope", "invalid type: integer `1`, expected a string at `mode`"}}},
        {"load_ghost_source_evidence", "{}", "", R"({"records":{},"version":1})", {}},
        {"save_ghost_source_evidence", R"({"store":null})", "", "null", {{"{}", "store", kMissing + "`store`"}}},
        {"read_ghost_source_evidence_file",
         nlohmann::json{{"path", evidence_path}}.dump(),
         "",
         R"({"a":[1]})",
         {{"{}", "path", kMissing + "`path`"},
          {R"({"path":5})", "path", "invalid type: integer `5`, expected a string"}},
         "ghost"},
        {"load_provider_state",
         R"({"mode":"Live"})",
         R"(load_provider_state("Live"))",
         "null",
         {{"{}", "mode", kMissing + "`mode`"}, {R"({"mode":null})", "mode", "invalid type: null, expected a string"}}},
        {"load_provider_state_with_revision",
         R"({"mode":"x"})",
         R"(load_provider_state_with_revision("x"))",
         R"({"policy_revision":"0123456789abcdef","state":null})",
         {{"{}", "mode", kMissing + "`mode`"}}},
        {"save_provider_state",
         R"({"mode":"live","state":null,"base_policy_revision":"abc"})",
         R"(save_provider_state("live",null,null))",
         R"("fedcba9876543210")",
         {{R"({"mode":"live"})", "state", kMissing + "`state`"},
          {R"({"state":{}})", "mode", kMissing + "`mode`"},
          {R"({"mode":"live","state":{},"basePolicyRevision":5})", "basePolicyRevision",
           "invalid type: integer `5`, expected a string"}}},
        {"load_runtime_doctor_context",
         "{}",
         "load_runtime_doctor_context()",
         R"({"apiBase":"http://127.0.0.1:1","apiBaseSource":"desktop_injected_api_base"})",
         {}},
    };
    return cases;
}

// The good arguments plus keys no command reads.
std::string with_unrelated_keys(const std::string& good) {
    // Parsing and dumping also sorts the keys and drops spaces, so the second call differs from
    // the first in layout too. The good text has to be an object, or adding keys would throw.
    auto j = nlohmann::json::parse(good);
    j["app"] = {{"handle", 1}};
    j["unrelatedKey"] = nlohmann::json::array({1, 2});
    return j.dump();
}

// First proves that the table and the dispatcher list the same commands, then runs each row. The
// harness is reset before each call, so a row's result does not depend on the rows before it.
TEST(DispatchBinding, EveryCommandBindsItsArgumentsByKeyAndKind) {
    DispatchHarness h;
    // A folder apart from the harness's own, which reset replaces; the path stored in the table
    // has to stay valid for the whole loop.
    test::TempDir evidence;
    // The space after the colon is deliberate: the expected reply is {"a":[1]}, so the content
    // must come back re-serialised rather than as raw bytes.
    evidence.write("evidence.json", R"({"a": [1]})");
    const auto cases = binding_cases(evidence.file("evidence.json"));

    std::set<std::string> covered;
    for (const auto& c : cases) covered.insert(c.name);
    std::set<std::string> table(page_command_names().begin(), page_command_names().end());
    // Comparing sets would hide a name listed twice, so the count is checked as well: 42 entries
    // that equal the table's distinct names leave no room for a duplicate.
    EXPECT_EQ(page_command_names().size(), 42u);
    EXPECT_EQ(covered, table);

    for (const auto& c : cases) {
        for (const std::string& args : {c.good, with_unrelated_keys(c.good)}) {
            // The fresh folder matters for the load commands, whose expected replies are the
            // defaults and not something an earlier row saved.
            h.reset();
            auto reply = h.call(c.name, args, c.window);
            // An assertion and not an expectation, because the next check reads the reply's value,
            // which a failed call does not have.
            ASSERT_TRUE(reply) << c.name << " " << args << ": " << reply.error().message;
            EXPECT_EQ(*reply, c.reply) << c.name << " " << args;
            std::vector<std::string> expected_calls;
            // With an empty call the expected list stays empty, so the row then demands that no
            // port was touched.
            if (!c.call.empty()) expected_calls.push_back(c.call);
            EXPECT_EQ(h.log.calls, expected_calls) << c.name << " " << args;
        }
        for (const auto& bad : c.bad) {
            h.reset();
            auto reply = h.call(c.name, bad.args, c.window);
            ASSERT_FALSE(reply) << c.name << " " << bad.args << " answered " << *reply;
            EXPECT_EQ(reply.error().message, invalid_args_text(c.name, bad.key, bad.reason)) << bad.args;
            // This and the next two checks show that the refusal came before any effect: no port
            // call, no file in the data folder and no event.
            EXPECT_TRUE(h.log.calls.empty()) << c.name << " " << bad.args;
            EXPECT_TRUE(h.dir->empty()) << c.name << " " << bad.args;
            EXPECT_TRUE(h.events.events.empty()) << c.name << " " << bad.args;
        }
    }
}

// Written out as literals because the other tests build their expected messages with these same
// two functions and would follow a changed wording without failing.
TEST(DispatchBinding, TheTwoBridgeTextsAreFixed) {
    EXPECT_EQ(command_not_found_text("nope"), "command nope not found");
    EXPECT_EQ(invalid_args_text("save_halo_prefs", "prefs", "missing required key `prefs`"),
              "invalid args `prefs` for command `save_halo_prefs`: missing required key `prefs`");
}

// Covers wrong case, a space at either end, a bare prefix, the empty name and a port method's name
// in place of its command. The last entry is 16 letters plus a NUL, hence the length of 17; it
// must not be cut at the NUL and taken for show_main_window.
TEST(DispatchBinding, OnlyWholeExactNamesAreCommands) {
    DispatchHarness h;
    for (const std::string& name :
         std::vector<std::string>{"Set_app_mode", "set_app_mode ", " set_app_mode", "set_app", "", "hide_ghost_window",
                                  std::string("show_main_window\0", 17)}) {
        // These arguments would satisfy set_app_mode, so a name matched too loosely would succeed
        // here and be noticed.
        auto reply = h.call(name, R"({"mode":"live"})");
        ASSERT_FALSE(reply) << name;
        EXPECT_EQ(reply.error().message, command_not_found_text(name));
        // The name test has to agree with the dispatcher on each refused name.
        EXPECT_FALSE(is_page_command(name));
    }
    EXPECT_TRUE(h.log.calls.empty());
    EXPECT_TRUE(is_page_command("hide_ghost_window_cmd"));
}

// Feeds seven texts that are empty, broken, not UTF-8, followed by extra text, or valid JSON of
// another kind. A command that reads an argument must refuse them, while one that reads none must
// still run.
TEST(DispatchBinding, ArgumentsThatAreNotAnObjectRefuseEveryReadButNotArgumentFreeCommands) {
    DispatchHarness h;
    for (std::string args : {"", "{", "[]", "null", "\"text\"", "\xFF\xFE", "{\"mode\":\"live\"} trailing"}) {
        auto refused = h.call("set_app_mode", args);
        ASSERT_FALSE(refused) << args;
        // rfind with position 0 tests for a prefix. The reason after it is left open because it
        // may differ between the seven texts.
        EXPECT_EQ(refused.error().message.rfind("invalid args `mode` for command `set_app_mode`: ", 0), 0u)
            << refused.error().message;
        // width is optional but is read first, so it is the key named here. With a proper object
        // that lacks height, the table expects height to be named instead.
        auto optional_only = h.call("resize_cockpit", args);
        ASSERT_FALSE(optional_only) << args;
        EXPECT_EQ(optional_only.error().message.rfind("invalid args `width` for command `resize_cockpit`: ", 0), 0u);
        EXPECT_TRUE(h.call("show_main_window", args)) << args;
        EXPECT_TRUE(h.call("read_system_clipboard_text", args)) << args;
    }
    // One call for each of the seven texts; nothing resets the log inside the loop, so they add
    // up.
    EXPECT_EQ(std::count(h.log.calls.begin(), h.log.calls.end(), "show_main_window()"), 7);
    // Guards the text with words after the object: a parser that stopped at the closing brace
    // would have called this with "live".
    EXPECT_EQ(std::count(h.log.calls.begin(), h.log.calls.end(), "set_app_mode(\"live\")"), 0);
}

// For width and placement, null and a missing key must lead to the same port call. The snapshot is
// different: it takes any JSON value, so null is passed on as a value, although the table refuses
// a missing snapshot.
TEST(DispatchBinding, OptionalArgumentsTreatNullAsAbsent) {
    DispatchHarness h;
    // The first two rows expect the same call; the third gives all three values and shows that 300
    // becomes 300.0 while 56.5 stays as it is.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"height":420})", "resize_cockpit(null,420.0,null)"},
        {R"({"width":null,"height":420,"placement":null})", "resize_cockpit(null,420.0,null)"},
        {R"({"width":300,"height":56.5,"placement":"topCenter"})", R"(resize_cockpit(300.0,56.5,"topCenter"))"},
    };
    for (const auto& [args, call] : cases) {
        h.reset();
        ASSERT_TRUE(h.call("resize_cockpit", args));
        EXPECT_EQ(h.log.calls, std::vector<std::string>{call}) << args;
    }
    h.reset();
    ASSERT_TRUE(h.call("set_assistant_context_snapshot", R"({"snapshot":null})"));
    EXPECT_EQ(h.log.calls, std::vector<std::string>{"set_assistant_context_snapshot(null)"});
    h.reset();
    ASSERT_TRUE(h.call("resize_mini_cockpit", R"({"width":320})"));
    EXPECT_EQ(h.log.calls, std::vector<std::string>{"resize_mini_cockpit(320.0)"});
}

// The arguments are valid, so the error comes from the port and not from binding. The full message
// is compared, which means the dispatcher may not add a prefix or the command's name.
TEST(DispatchBinding, ABodyFailureRejectsWithItsOwnTextUnchanged) {
    DispatchHarness h;
    // Failures are keyed by the port call's name, and the text stored here is what the caller must
    // receive.
    h.log.failures["open_external_url"] = "Only http/https URLs can be opened.";
    h.log.failures["read_system_clipboard_text"] = "clipboard read is only implemented on macOS";
    auto url = h.call("open_external_url", R"({"url":"ftp://x"})");
    ASSERT_FALSE(url);
    EXPECT_EQ(url.error().message, "Only http/https URLs can be opened.");
    auto clip = h.call("read_system_clipboard_text", "{}");
    ASSERT_FALSE(clip);
    EXPECT_EQ(clip.error().message, "clipboard read is only implemented on macOS");
}

}  // namespace
}  // namespace vexa::commands
