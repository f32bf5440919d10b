// Provider-state saves through the real shell's page commands, validated by
// the real backend: a save with its base revision is stored, a second window
// still holding the older revision is refused and nothing is written, a
// window that changed no limits keeps the stored ones, and a limit the
// backend refuses writes nothing.
#include <gtest/gtest.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>

#include "shell/desktop_fixture.hpp"

namespace vexa::shell::test {
namespace {

using nlohmann::json;

const bool kWrapped = rerun_under_virtual_display("VEXA_PROVIDER_STATE_DESKTOP_WRAPPED");

constexpr const char* kConflict =
    "Limits changed in another Vexa window. Nothing was saved natively; reopen this window to review the current "
    "limits.";
constexpr const char* kRefused =
    "Native limit settings were not saved: canonical validation failed or is unavailable. Review the current limits.";

json load_with_revision(RunningShell& shell, const std::string& label) {
    const json answer = shell.invoke(label, "load_provider_state_with_revision", "{mode: 'live'}");
    EXPECT_EQ(answer["ok"], true) << answer.dump();
    return answer["value"];
}

json save(RunningShell& shell, const std::string& label, const json& state, const json& base) {
    return shell.invoke(label, "save_provider_state",
                        "{mode: 'live', state: " + state.dump() + ", basePolicyRevision: " + base.dump() + "}");
}

TEST(ProviderStateDesktop, SavesCarryTheirBaseRevisionAndAStaleOrRefusedOneWritesNothing) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    // The main window stays behind its PIN gate, so no page of its own saves meanwhile.
    const std::string file = shell.home.data_dir() + "/provider_state_live.json";
    const std::string pending = shell.home.data_dir() + "/provider_state_live.limits-pending";
    ASSERT_FALSE(std::filesystem::exists(file));

    // Both windows open on the empty store.
    const json first = load_with_revision(shell, "cockpit");
    const json second = load_with_revision(shell, "halo");
    EXPECT_EQ(first["state"], nullptr);
    ASSERT_TRUE(first["policy_revision"].is_string());
    EXPECT_TRUE(std::regex_match(first["policy_revision"].get<std::string>(), std::regex("[0-9a-f]{16}")));
    EXPECT_EQ(second, first);

    // The first window sets limits from the revision it loaded; the backend accepts them.
    const json limited = {{"limits", {{"openai", {{"limit", 50}, {"warning", 40}}}}},
                          {"unlimitedFlags", {{"openai", false}}},
                          {"selectedProvider", "openai"}};
    const json saved = save(shell, "cockpit", limited, first["policy_revision"]);
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    ASSERT_TRUE(saved["value"].is_string());
    const std::string revision = saved["value"];
    EXPECT_NE(revision, first["policy_revision"].get<std::string>());
    EXPECT_EQ(json::parse(read_text(file), nullptr, false), limited);
    EXPECT_FALSE(std::filesystem::exists(pending)) << "renamed over the target";
    EXPECT_EQ(load_with_revision(shell, "ghost"), (json{{"policy_revision", revision}, {"state", limited}}));
    const std::string stored_bytes = read_text(file);

    // The second window still holds the empty store's revision and changes the limits.
    const json stale = {{"limits", {{"openai", {{"limit", 99}}}}}, {"selectedProvider", "anthropic"}};
    EXPECT_EQ(save(shell, "halo", stale, second["policy_revision"]), (json{{"ok", false}, {"error", kConflict}}));
    EXPECT_EQ(read_text(file), stored_bytes) << "nothing saved";
    // Without any base revision it is refused the same way.
    EXPECT_EQ(save(shell, "halo", stale, nullptr), (json{{"ok", false}, {"error", kConflict}}));
    EXPECT_EQ(read_text(file), stored_bytes);

    // A window that changed no limits since its load keeps the stored ones and its other edits.
    const json untouched = {{"selectedProvider", "anthropic"}};
    const json merged = save(shell, "halo", untouched, second["policy_revision"]);
    ASSERT_EQ(merged["ok"], true) << merged.dump();
    json expected = limited;
    expected["selectedProvider"] = "anthropic";
    EXPECT_EQ(json::parse(read_text(file), nullptr, false), expected);
    EXPECT_EQ(load_with_revision(shell, "cockpit")["policy_revision"], revision) << "the limits are the stored ones";
    const std::string merged_bytes = read_text(file);

    // A limit the backend's validation refuses is not written, from the current revision either.
    const struct {
        const char* what;
        const char* member;
        json value;
    } refused[] = {
        {"a negative ceiling", "limits", {{"openai", {{"limit", -5}}}}},
        {"a ceiling that is not a number", "limits", {{"openai", {{"limit", "lots"}}}}},
        {"an enforced warning above its ceiling",
         "limitProfiles",
         {{"global", {{"budget", {{"monthly", {{"enabled", true}, {"limit", 10}, {"warning", 20}}}}}}}}},
    };
    for (const auto& r : refused) {
        json state = expected;
        state[r.member] = r.value;
        EXPECT_EQ(save(shell, "cockpit", state, revision), (json{{"ok", false}, {"error", kRefused}})) << r.what;
        EXPECT_EQ(read_text(file), merged_bytes) << r.what;
    }
    EXPECT_EQ(load_with_revision(shell, "halo"), (json{{"policy_revision", revision}, {"state", expected}}));
}

}  // namespace
}  // namespace vexa::shell::test
