#include "shell/app_mode.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace vexa::shell {
namespace {

TEST(AppMode, NormalisesAnyTextToOneOfThreeModes) {
    struct Case {
        const char* text;
        const char* mode;
    } cases[] = {
        {"live", "live"},
        {"sandbox", "sandbox"},
        {"showcase", "showcase"},
        {"  Showcase  ", "showcase"},
        {"SANDBOX", "sandbox"},
        {"LIVE", "live"},
        {"\t\n sandbox\r\n", "sandbox"},
        {"\u00a0\u3000showcase\u2009", "showcase"},  // Unicode spaces are trimmed too
        {"\u200bsandbox", "live"},                    // zero-width space is not white space
        {"sand box", "live"},
        {"demo", "live"},
        {"", "live"},
        {"   ", "live"},
        {"sandbox\xff", "live"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_app_mode(c.text), c.mode) << c.text;
}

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
    RecordingIo rec;
    ASSERT_TRUE(set_app_mode(" Showcase ", rec.io()));
    EXPECT_EQ(rec.stored, std::vector<std::string>{"showcase"});
    ASSERT_EQ(rec.emitted.size(), 1u);
    EXPECT_EQ(rec.emitted[0].first, "vexa://app-mode-changed");
    EXPECT_EQ(rec.emitted[0].second, R"({"mode":"showcase"})");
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

}  // namespace
}  // namespace vexa::shell
