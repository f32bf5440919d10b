// Query strings as routes receive them decoded; the percent escapes
// themselves are support/ascii.hpp's, tested with the text rules.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "http/query.hpp"
#include "http/request.hpp"

namespace vexa::http {
namespace {

// Runs raw query text through parse_query and checks the result twice: as a whole list of pairs,
// then through Request's lookups by name and index. The lookups work on whatever params holds, so
// that list must be assigned before they are asked.
TEST(Query, PiecesSplitIntoNamesAndValues) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* query;
        Pairs params;
    };
    // A plus becomes a space before percent escapes are decoded: "x+y" gives "x y", while "t%2Bk"
    // keeps its plus.
    const Case cases[] = {
        {"", {}},
        {"a=1&b=x+y", {{"a", "1"}, {"b", "x y"}}},
        {"vexa_token=t%2Bk", {{"vexa_token", "t+k"}}},
        {"flag&x=", {{"flag", ""}, {"x", ""}}},
        {"&&a=1&", {{"a", "1"}}},
        {"=orphan&b=2", {{"b", "2"}}},
        {"key=abc==", {{"key", "abc=="}}},
        {"my+name=%3D", {{"my name", "="}}},
        {"source=live&source=frontier", {{"source", "live"}, {"source", "frontier"}}},
    };
    for (const auto& c : cases) {
        Params parsed = parse_query(c.query);
        // Comparing whole vectors also catches extra pairs: "&&a=1&" has three empty pieces and
        // must yield one pair.
        EXPECT_EQ(Pairs(parsed.begin(), parsed.end()), c.params) << c.query;
    }
}

TEST(Query, ARepeatedNameKeepsItsValuesInOrder) {
    Request req;
    req.params = parse_query("source=b&other=1&source=a&source=b");
    EXPECT_TRUE(req.has_param("source"));
    EXPECT_EQ(req.param_count("source"), 3u);
    EXPECT_EQ(req.param("source"), "b");
    EXPECT_EQ(req.param("source", 1), "a");
    EXPECT_EQ(req.param("source", 2), "b");
    EXPECT_EQ(req.param("source", 3), "");
    EXPECT_FALSE(req.has_param("Source"));  // names are case-sensitive
    EXPECT_EQ(req.param_count("missing"), 0u);
}

}  // namespace
}  // namespace vexa::http
