/*
 * Checks the chain that turns provider state into a revision string: limit_subset keeps the limit
 * members, canonical_json and canonical_text turn them into one fixed text, and limits_revision
 * gives sixteen hex digits that follow that text. The tests take the chain in that order and end
 * with siphash, the hash beneath it, against published vectors.
 */
#include "provider_limits/canonical_json.hpp"

#include <gtest/gtest.h>

#include "provider_limits/limit_subset.hpp"
#include "provider_limits/policy_revision.hpp"

namespace vexa::provider_limits {
namespace {

Json parse(const char* text) { return Json::parse(text); }

// Compares the subset by its canonical text, so member order in the input can't affect the result.
std::string subset_text(const char* state) { return canonical_text(canonical_json(limit_subset(parse(state)))); }

TEST(CanonicalText, WritesCompactSortedEscapedText) {
    struct Case {
        Json value;
        const char* text;
    };
    // Integers and floating point numbers stay apart: 100 is written as 100 and 100.0 as 100.0,
    // while 2.5E+3 becomes 2500.0. Control characters get a short escape or a four-digit
    // lower-case hex one, but 0x7f and non-ASCII characters go out as raw bytes.
    const Case cases[] = {
        {parse(R"({"b":1,"a":{"d":[3,1,2],"c":null},"ab":true,"":false})"),
         R"({"":false,"a":{"c":null,"d":[3,1,2]},"ab":true,"b":1})"},
        // byte order: upper case before lower case, a proper prefix first, non-ASCII last
        {parse(R"({"\u00e9":1,"aa":2,"a":3,"B":4})"), "{\"B\":4,\"a\":3,\"aa\":2,\"\xc3\xa9\":1}"},
        {Json(std::string("q\"r\\s/\b\t\n\f\r\x01\x1f\x7f\xe2\x82\xac")),
         "\"q\\\"r\\\\s/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xe2\x82\xac\""},
        {parse("[100, 100.0, -7, 0, 18446744073709551615, -9223372036854775808]"),
         "[100,100.0,-7,0,18446744073709551615,-9223372036854775808]"},
        {parse("[2.0, 0.5, 1e16, 1.5e-7, -0.0, 0.1, 123456.789, 1e300, 2.5E+3]"),
         "[2.0,0.5,1e16,1.5e-7,-0.0,0.1,123456.789,1e300,2500.0]"},
        {parse("[]"), "[]"},
        {parse("{}"), "{}"},
    };
    for (const Case& c : cases) EXPECT_EQ(canonical_text(canonical_json(c.value)), c.text) << c.value.dump();
}

TEST(CanonicalText, DoublesReadBackAsTheSameDouble) {
    // The samples include the smallest positive double, 5e-324, and the largest finite one, so the
    // printed digits must hold at both ends of the range.
    for (double d : {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, 123.456e-10, -2.0}) {
        const std::string text = canonical_text(Json(d));
        EXPECT_EQ(Json::parse(text).get<double>(), d) << text;
        // -2.0 printed as -2 would compare equal above but read back as an integer, so the type is
        // checked as well.
        EXPECT_TRUE(Json::parse(text).is_number_float()) << text;
    }
}

TEST(LimitSubset, KeepsOnlyLimitMembers) {
    struct Case {
        const char* state;
        const char* subset;
    };
    // A limit member is kept by its key, even when null, as limits shows. rpm and tpm count only
    // as objects, so rpm 5 is dropped and tpm {} kept. A projects or providers value that isn't an
    // object is dropped, while a single project that isn't one stays as an empty node: p with the
    // value 7 becomes {}.
    const Case cases[] = {
        {R"({"mode":"live","limits":{"limit":5,"budget":100},"projects":{"main":{"warning":80,"limit":100,"label":"A"}}})",
         R"({"limits":{"budget":100,"limit":5},"projects":{"main":{"limit":100,"warning":80}}})"},
        {"null", "{}"},
        {"{}", "{}"},
        {"[1,2]", "{}"},
        {R"("text")", "{}"},
        {R"({"theme":"dark","mode":"live"})", "{}"},
        {R"({"limits":null})", R"({"limits":null})"},
        {R"({"limitProfiles":[1],"unlimitedFlags":{"x":true},"other":1})",
         R"({"limitProfiles":[1],"unlimitedFlags":{"x":true}})"},
        {R"({"projects":[{"limit":1}]})", "{}"},
        {R"({"projects":{}})", R"({"projects":{}})"},
        {R"({"projects":{"p":7}})", R"({"projects":{"p":{}}})"},
        {R"({"projects":{"p":{"rpm":5,"tpm":{}}}})", R"({"projects":{"p":{"tpm":{}}}})"},
        {R"({"projects":{"p":{"limit":1,"warning":2,"unlimited":false,"budget":3,"rateLimits":[],"rpmCap":4,"rpmEnabled":true,"tpmCap":5,"tpmEnabled":false,"modelCaps":{},"limitModels":null,"color":"red"}}})",
         R"({"projects":{"p":{"budget":3,"limit":1,"limitModels":null,"modelCaps":{},"rateLimits":[],"rpmCap":4,"rpmEnabled":true,"tpmCap":5,"tpmEnabled":false,"unlimited":false,"warning":2}}})"},
        // providers nest to any depth; a non-object provider is an empty node
        {R"({"projects":{"p":{"providers":{"openai":{"limit":1,"name":"O","providers":{"sub":{"budget":2,"x":1},"n":3}},"bad":"x"}}}})",
         R"({"projects":{"p":{"providers":{"bad":{},"openai":{"limit":1,"providers":{"n":{},"sub":{"budget":2}}}}}}})"},
        {R"({"projects":{"p":{"providers":[1]}}})", R"({"projects":{"p":{}}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(subset_text(c.state), c.subset) << c.state;
}

TEST(LimitsRevision, IsSixteenHexDigitsOfTheSubset) {
    // The hash of "{}" followed by 0xFF under SipHash-1-3 with the zero key.
    EXPECT_EQ(limits_revision(Json()), "5477a4babbc26733");
    // Null limits still leave a limits key in the subset, so this differs from the revision of an
    // empty state.
    EXPECT_EQ(limits_revision(parse(R"({"limits":null})")), "60a16478ade8340e");
    EXPECT_EQ(
        limits_revision(parse(
            R"({"mode":"live","limits":{"limit":5,"budget":100},"projects":{"main":{"warning":80,"limit":100,"label":"A"}}})")),
        "4f36c29bd759b47c");
    // None of these has a limit member, so each gives the subset {} and shares one revision.
    for (const char* none : {"null", "{}", "[3]", "42", R"({"theme":"dark"})"}) {
        EXPECT_EQ(limits_revision(parse(none)), limits_revision(Json())) << none;
    }
}

TEST(LimitsRevision, FollowsLimitsOnly) {
    const char* base =
        R"({"theme":"dark","limits":{"limit":100,"list":[1,2]},"projects":{"p":{"color":"red","limit":1}}})";
    const std::string revision = limits_revision(parse(base));
    struct Case {
        const char* state;
        bool same;
    };
    // White space and key order vanish in the canonical text, but array order and the difference
    // between 100 and 100.0 remain. Adding q with the value 3 changes the revision because the
    // subset gains an empty q node; rpm 5 adds nothing, whereas rpm {} does.
    const Case cases[] = {
        {R"({"theme":"light","limits":{"limit":100,"list":[1,2]},"projects":{"p":{"color":"blue","limit":1}}})", true},
        {"{ \"projects\" : {\"p\":{\"limit\":1,\"color\":\"red\"}},\n "
         "\"limits\":{\"list\":[1,2],\"limit\":100},\"theme\":\"dark\"}",
         true},
        {R"({"theme":"dark","limits":{"limit":100.0,"list":[1,2]},"projects":{"p":{"color":"red","limit":1}}})", false},
        {R"({"theme":"dark","limits":{"limit":100,"list":[2,1]},"projects":{"p":{"color":"red","limit":1}}})", false},
        {R"({"theme":"dark","limits":{"limit":100,"list":[1,2]},"projects":{"p":{"color":"red","limit":1},"q":3}})",
         false},
        {R"({"theme":"dark","limits":{"limit":100,"list":[1,2]},"projects":{"p":{"color":"red","limit":1,"rpm":5}}})",
         true},
        {R"({"theme":"dark","limits":{"limit":100,"list":[1,2]},"projects":{"p":{"color":"red","limit":1,"rpm":{}}}})",
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(limits_revision(parse(c.state)) == revision, c.same) << c.state;
}

TEST(SipHash, MatchesThePublishedVectors) {
    // SipHash-2-4 reference vectors: key 00..0f, messages 00..(n-1).
    const std::uint64_t k0 = 0x0706050403020100ULL, k1 = 0x0f0e0d0c0b0a0908ULL;
    std::string message;
    EXPECT_EQ(siphash(2, 4, k0, k1, message), 0x726fdb47dd0e0e31ULL);
    // Fifteen bytes, 00 to 0e, make one full 8-byte block and a 7-byte tail, whereas the empty
    // message above has no full block.
    for (int i = 0; i < 15; ++i) message.push_back(static_cast<char>(i));
    EXPECT_EQ(siphash(2, 4, k0, k1, message), 0xa129ca6149be45e5ULL);
}

}  // namespace
}  // namespace vexa::provider_limits
