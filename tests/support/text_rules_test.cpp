// The ASCII and UTF-8 rules answer the same under every process locale. GTK
// sets the locale from the environment, and under tr_TR.UTF-8 the C
// library's tolower('I') stays 'I', so each table also runs under a Turkish
// locale compiled for the test.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <optional>
#include <string>
#include <vector>

#include "support/ascii.hpp"
#include "support/case_file.hpp"
#include "support/turkish_locale.hpp"
#include "support/utf8.hpp"

namespace vexa {
namespace {

constexpr const char* kTurkish = test::kTurkishLocale;

// Each table runs under the C locale and under a Turkish one.
class UnderLocale : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (std::string(GetParam()) == kTurkish) turkish_.emplace();
    }
    void TearDown() override { turkish_.reset(); }

private:
    std::optional<test::ScopedTurkishLocale> turkish_;
};

TEST_P(UnderLocale, TheCLibraryIsWhatDiffers) {
    // Shows the locale is in force: the C library's answer changes with it.
    const char lowered = static_cast<char>(std::tolower('I'));
    EXPECT_EQ(lowered, std::string(GetParam()) == kTurkish ? 'I' : 'i');
    EXPECT_EQ(ascii_lower('I'), 'i');
}

TEST_P(UnderLocale, AsciiCaseChangesOnlyAsciiLetters) {
    struct Case {
        std::string text, lowered;
    };
    const Case cases[] = {
        {"I", "i"},
        {"CTRL+SHIFT+I", "ctrl+shift+i"},
        {"\xC4\xB0stanbul", "\xC4\xB0stanbul"},  // U+0130 stays as it is
        {"\xC3\x84"
         "BC",
         "\xC3\x84"
         "bc"},                      // so does Ä
        {"\xC2\xA0X", "\xC2\xA0x"},  // NBSP before a letter
        {"@[`{", "@[`{"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ascii_lowercase(c.text), c.lowered) << c.text;
        EXPECT_TRUE(equals_ascii_case_insensitive(c.text, c.lowered)) << c.text;
    }
    EXPECT_FALSE(
        equals_ascii_case_insensitive("\xC5\xBF"
                                      "andbox",
                                      "sandbox"));                     // U+017F long s
    EXPECT_FALSE(equals_ascii_case_insensitive("\xE2\x84\xAA", "k"));  // Kelvin sign
    EXPECT_TRUE(starts_with_ascii_case_insensitive("Bearer abc", "bearer "));
    EXPECT_FALSE(starts_with_ascii_case_insensitive("Bear", "bearer "));
    EXPECT_EQ(ascii_upper('i'), 'I');
    EXPECT_EQ(ascii_hex_value('F'), 15);
    EXPECT_EQ(ascii_hex_value('g'), -1);
}

TEST_P(UnderLocale, TrimmingKeepsToItsOwnWhiteSpace) {
    struct Case {
        std::string text, ascii_trimmed, unicode_trimmed;
    };
    const Case cases[] = {
        {" \t\r\n\v\fa b\t", "a b", "a b"},
        {"\xC2\xA0"
         "a\xC2\xA0",
         "\xC2\xA0"
         "a\xC2\xA0",
         "a"},  // NBSP
        {"\xC2\x85"
         "a\xC2\x85",
         "\xC2\x85"
         "a\xC2\x85",
         "a"},  // U+0085
        {"\xE3\x80\x80"
         "a",
         "\xE3\x80\x80"
         "a",
         "a"},  // U+3000
        {"\xEF\xBB\xBF"
         "a ",
         "\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a"},  // U+FEFF is no white space
        {"\xC0\xA0"
         "a",
         "\xC0\xA0"
         "a",
         "\xC0\xA0"
         "a"},  // an overlong blank is no blank
        {" \x80 ", "\x80", "\x80"},
        {"\xC2", "\xC2", "\xC2"},
        {"   ", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trim_ascii_whitespace(c.text), c.ascii_trimmed) << c.text;
        EXPECT_EQ(trim_unicode_whitespace(c.text), c.unicode_trimmed) << c.text;
    }
}

// The table the pages run too (web/runtime/text/whitespace-cases.json).
TEST_P(UnderLocale, TrimsTheSharedCases) {
    const auto table = test::read_case_file("web/runtime/text/whitespace-cases.json");
    ASSERT_FALSE(table["cases"].empty());
    for (const auto& c : table["cases"])
        EXPECT_EQ(trim_unicode_whitespace(c["input"].get<std::string>()), c["trimmed"].get<std::string>())
            << c["input"].dump();
}

TEST_P(UnderLocale, ValidUtf8IsStrict) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC2\xA0\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // NBSP, euro sign, an emoji
        {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
        {"\xC0\x80", false},                             // overlong NUL
        {"\xE0\x80\xAF", false},                         // overlong slash
        {"\xED\xA0\x80", false},                         // a surrogate
        {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xE2\x82", false},  // cut short
        {"\x80", false},
        {"a\xFF", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(utf8_whole_length("ab\xE2\x82"), 2u);
    EXPECT_EQ(utf8_whole_length("ab\xE2\x82\xAC"), 5u);
    EXPECT_EQ(utf8_whole_length("a\xF0\x9F\x98"), 1u);
    EXPECT_EQ(utf8_whole_length("\x80\x80"), 2u);
    EXPECT_EQ(decode_utf8_at("\xC2\x85", 0).code_point, U'\u0085');
    EXPECT_EQ(decode_utf8_at("\xC2\x85", 0).length, 2u);
}

TEST_P(UnderLocale, InvalidUtf8IsReplacedPerMaximalSubpart) {
    const std::string r = "\xEF\xBF\xBD";  // U+FFFD
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain \xE2\x82\xAC", "plain \xE2\x82\xAC"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        {"ab\xE2\x82", "ab" + r},  // cut short: one
        {"\xE2\x82x\xE2\x82\xAC", r + "x\xE2\x82\xAC"},
        {"\xFF\xFE", r + r},                  // two stray bytes: two
        {"\xC0\x80", r + r},                  // overlong: no prefix of a valid sequence
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF0\x9F\x98", r},                  // an emoji cut short
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_invalid_utf8_replaced(c.in), c.out) << ::testing::PrintToString(c.in);
        EXPECT_TRUE(is_valid_utf8(with_invalid_utf8_replaced(c.in)));
    }
}

// The service's router and the fake peers decode paths and queries by this one rule.
TEST_P(UnderLocale, PercentEscapesDecodeAndMalformedOnesStay) {
    struct Case {
        const char* text;
        Plus plus;
        std::string decoded;
    };
    const Case cases[] = {
        {"/stream/a%20b%2Fc", Plus::Kept, "/stream/a b/c"},
        {"%41%62", Plus::Kept, "Ab"},
        {"%e2%82%AC", Plus::Kept, "\xe2\x82\xac"},
        {"a+b", Plus::Kept, "a+b"},
        {"a+b%2B", Plus::Blank, "a b+"},
        {"%00", Plus::Kept, std::string(1, '\0')},
        {"100%", Plus::Kept, "100%"},
        {"%4", Plus::Kept, "%4"},
        {"%zz%4g", Plus::Kept, "%zz%4g"},
        {"%%41", Plus::Kept, "%A"},
        {"%u0041", Plus::Kept, "%u0041"},  // not an escape of this syntax
    };
    for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text, c.plus), c.decoded) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Locales, UnderLocale, ::testing::Values("C", kTurkish),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             return std::string(p.param) == "C" ? "C" : "Turkish";
                         });

}  // namespace
}  // namespace vexa
