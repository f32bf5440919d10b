#include "shell/app_mode.hpp"

#include <gtest/gtest.h>
#include <filesystem>
#include <vector>

#include "prefs/pref_files.hpp"
#include "support/atomic_file.hpp"
#include "support/temp_dir.hpp"

namespace vexa::shell {
namespace {

struct RecordingIo {
    std::vector<std::string> stored;
    std::vector<std::pair<std::string, std::string>> emitted;
    std::optional<std::string> store_error, emit_error;

    AppModeIo io() {
        return AppModeIo{
            [this](std::string_view mode) -> Result<void> {
                if (store_error) return fail(ErrorKind::Os, *store_error);
                stored.emplace_back(mode);
                return ok();
            },
            [this](std::string_view event, const std::string& payload) -> Result<void> {
                if (emit_error) return fail(ErrorKind::Other, *emit_error);
                emitted.emplace_back(event, payload);
                return ok();
            },
        };
    }
};

TEST(AppMode, StoresThenAnnouncesTheNormalisedMode) {
    struct Case {
        const char* text;
        const char* mode;
    } cases[] = {
        {" Showcase ", "showcase"}, {"SANDBOX", "sandbox"}, {"LIVE", "live"},
        {"demo", "live"},           {"", "live"},           {"\u00a0sandbox\u3000", "sandbox"},
    };
    for (const auto& c : cases) {
        RecordingIo rec;
        ASSERT_TRUE(set_app_mode(c.text, rec.io()));
        EXPECT_EQ(rec.stored, std::vector<std::string>{c.mode}) << c.text;
        ASSERT_EQ(rec.emitted.size(), 1u);
        EXPECT_EQ(rec.emitted[0].first, "vexa://app-mode-changed");
        EXPECT_EQ(rec.emitted[0].second, std::string(R"({"mode":")") + c.mode + "\"}");
    }
}

TEST(AppMode, AFailedStoreAnnouncesNothing) {
    RecordingIo rec;
    rec.store_error = "open: Permission denied";
    auto r = set_app_mode("sandbox", rec.io());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "open: Permission denied");
    EXPECT_TRUE(rec.emitted.empty());
}

TEST(AppMode, AFailedAnnouncementKeepsTheStoredMode) {
    RecordingIo rec;
    rec.emit_error = "event channel closed";
    auto r = set_app_mode("sandbox", rec.io());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "event channel closed");
    EXPECT_EQ(rec.stored, std::vector<std::string>{"sandbox"});
}

TEST(AppMode, StoringKeepsTheOtherCockpitFieldsOrStartsFromDefaults) {
    vexa::test::TempDir tmp;
    const std::string dir = tmp.path();
    const std::string file = dir + "/cockpit_prefs.json";

    ASSERT_TRUE(store_current_mode_in_cockpit_prefs(dir, "sandbox"));  // absent file
    auto stored = prefs::load_cockpit_prefs_file(dir);
    ASSERT_TRUE(stored);
    prefs::CockpitPrefs expected;
    expected.current_mode = "sandbox";
    EXPECT_EQ(*stored, expected);

    prefs::CockpitPrefs custom;
    custom.expanded = true;
    custom.opacity = 0.6;
    custom.pinned = false;
    custom.position = prefs::CockpitPosition{40, 50};
    ASSERT_TRUE(prefs::save_cockpit_prefs_file(dir, custom));
    ASSERT_TRUE(store_current_mode_in_cockpit_prefs(dir, "showcase"));
    custom.current_mode = "showcase";
    EXPECT_EQ(*prefs::load_cockpit_prefs_file(dir), custom);

    ASSERT_TRUE(write_file_atomic(file, "{ not json"));
    ASSERT_TRUE(store_current_mode_in_cockpit_prefs(dir, "live"));
    EXPECT_EQ(*prefs::load_cockpit_prefs_file(dir), prefs::CockpitPrefs{});

    EXPECT_FALSE(store_current_mode_in_cockpit_prefs(dir + "/missing-folder", "live"));
}

}  // namespace
}  // namespace vexa::shell
