#include "app_state/app_mode.hpp"
#include "support/utf8.hpp"

#include <gtest/gtest.h>

namespace vexa::app_state {
namespace {

TEST(NormalizeAppMode, TrimsUnicodeBlanksLowerCasesAndFallsBackToLive) {
    struct Case {
        std::string input;
        std::string mode;
    };
    const Case cases[] = {
        {"sandbox", "sandbox"},
        {"showcase", "showcase"},
        {"live", "live"},
        {"  Sandbox \n", "sandbox"},
        {"SHOWCASE", "showcase"},
        {"\t\v\f\r showcase", "showcase"},
        {"\xC2\x85sandbox\xC2\xA0", "sandbox"},          // NEL, no-break space
        {"\xE3\x80\x80sandbox\xE2\x80\xA8", "sandbox"},  // ideographic space, line separator
        {"\xE2\x80\x8Bsandbox", "live"},                 // zero-width space is not white space
        {"sand box", "live"},
        {"", "live"},
        {"   ", "live"},
        {"demo", "live"},
        {"sandboxes", "live"},
        {"\xC5\xBF" "andbox", "live"},  // long s: its upper case is S, its lower case is itself
        {"\xFF" "sandbox", "live"},
    };
    for (const auto& c : cases) EXPECT_EQ(normalize_app_mode(c.input), c.mode) << c.input;
}

TEST(TrimUnicodeWhitespace, KeepsInnerBlanksAndUndecodableBytes) {
    EXPECT_EQ(vexa::trim_unicode_whitespace("  a b  "), "a b");
    EXPECT_EQ(vexa::trim_unicode_whitespace("\xE2\x80\x83/tmp/x\xE2\x80\x83"), "/tmp/x");
    EXPECT_EQ(vexa::trim_unicode_whitespace(" \x80 "), "\x80");
    EXPECT_EQ(vexa::trim_unicode_whitespace("\xC2"), "\xC2");
}

}  // namespace
}  // namespace vexa::app_state
