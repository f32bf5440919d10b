#include "app_state/app_mode.hpp"
#include "support/case_file.hpp"
#include "support/utf8.hpp"

#include <gtest/gtest.h>

namespace vexa::app_state {
namespace {

// The table the pages run too; its text inputs reach the shell as they are.
TEST(NormalizeAppMode, TrimsUnicodeBlanksLowerCasesAndFallsBackToLive) {
    const auto table = test::read_case_file("web/runtime/app-mode/app-mode-cases.json");
    ASSERT_FALSE(table["cases"].empty());
    for (const auto& c : table["cases"]) {
        if (!c["input"].is_string()) continue;
        EXPECT_EQ(normalize_app_mode(c["input"].get<std::string>()), c["mode"].get<std::string>()) << c["input"].dump();
    }
}

// Bytes that are not UTF-8 reach the shell from files; no page text holds them.
TEST(NormalizeAppMode, UndecodableBytesAreNoMode) {
    EXPECT_EQ(normalize_app_mode("\xFF"
                                 "sandbox"),
              "live");
    EXPECT_EQ(normalize_app_mode("sandbox\xC2"), "live");
}

TEST(TrimUnicodeWhitespace, KeepsInnerBlanksAndUndecodableBytes) {
    EXPECT_EQ(vexa::trim_unicode_whitespace("  a b  "), "a b");
    EXPECT_EQ(vexa::trim_unicode_whitespace("\xE2\x80\x83/tmp/x\xE2\x80\x83"), "/tmp/x");
    EXPECT_EQ(vexa::trim_unicode_whitespace(" \x80 "), "\x80");
    EXPECT_EQ(vexa::trim_unicode_whitespace("\xC2"), "\xC2");
}

}  // namespace
}  // namespace vexa::app_state
