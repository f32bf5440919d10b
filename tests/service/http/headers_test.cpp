// Header names as the wire treats them: any ASCII case, under any process
// locale, with repeated names counted and the first one given answering.
#include <gtest/gtest.h>

#include "http/headers.hpp"
#include "http/request.hpp"
#include "support/turkish_locale.hpp"

namespace vexa::http {
namespace {

TEST(Headers, LookupsIgnoreAsciiCaseOnly) {
    const Headers headers = {{"Content-Type", "application/json"}, {"X-Vexa-Mode", "live"}, {"ıd", "dotless"}};
    struct Case {
        const char* name;
        bool found;
        const char* value;
    };
    const Case cases[] = {
        {"Content-Type", true, "application/json"},
        {"content-type", true, "application/json"},
        {"CONTENT-TYPE", true, "application/json"},
        {"x-vexa-MODE", true, "live"},
        {"Content-Typ", false, ""},
        {"Content-Type ", false, ""},
        {"ID", false, ""},  // only ASCII letters fold: the dotless i stays itself
        {"ıD", true, "dotless"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(has_header(headers, c.name), c.found) << c.name;
        EXPECT_EQ(header_value(headers, c.name), c.value) << c.name;
    }
}

TEST(Headers, ATurkishProcessLocaleStillFoldsI) {
    test::ScopedTurkishLocale turkish;
    const Headers headers = {{"X-Vexa-Id", "1"}, {"Authorization", "Bearer k"}};
    EXPECT_EQ(header_value(headers, "x-vexa-id"), "1");
    EXPECT_EQ(header_value(headers, "AUTHORIZATION"), "Bearer k");
}

TEST(Headers, ARepeatedNameIsCountedAndItsFirstValueAnswers) {
    Request req;
    req.headers.emplace("Host", "a");
    req.headers.emplace("X-Other", "x");
    req.headers.emplace("host", "b");
    req.headers.emplace("HOST", "c");
    EXPECT_EQ(req.header_count("Host"), 3u);
    EXPECT_EQ(req.header("hOsT"), "a");
    EXPECT_EQ(req.header_count("X-Missing"), 0u);
    EXPECT_FALSE(req.has_header("X-Missing"));
    EXPECT_EQ(req.header("X-Missing"), "");
}

}  // namespace
}  // namespace vexa::http
