/*
 * Checks how an application identifier decides the sentinel port, which identifiers count as
 * isolated test identities, and what the built application context carries. The production
 * identifier has a port of its own, and other identifiers are spread by hash over a separate
 * range. Test shells get their identifier from a suffix, and a suffix that is not accepted falls
 * back to the plain isolated identifier, so a bad one never yields the production identity.
 */
#include "context/identity.hpp"

#include <gtest/gtest.h>

#include "context/app_context.hpp"

namespace vexa::context {
namespace {

TEST(Identity, SentinelPortFollowsTheIdentifier) {
    EXPECT_EQ(sentinel_port_for("com.vexa.monitor"), 45777);
    // The empty text hashes to the FNV-1a offset basis, 14695981039346656037. Its remainder by 200
    // is 37, and 45800 + 37 = 45837.
    EXPECT_EQ(sentinel_port_for(""), 45837);
    // Anything else, even a near miss, is an isolated identity in 45800..45999.
    for (auto id : {"com.vexa.monitor ", "COM.VEXA.MONITOR", "com.vexa.monitor.isolated-test", "x"}) {
        EXPECT_FALSE(is_production_identity(id)) << id;
        const auto port = sentinel_port_for(id);
        EXPECT_GE(port, 45800);
        EXPECT_LT(port, 46000);
        // Recomputes the port from the hash, so a different hash or modulus fails here even if the
        // port stays in range.
        EXPECT_EQ(port, 45800 + fnv1a64(id) % 200) << id;
    }
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);  // published FNV-1a test vector
}

TEST(Identity, TestShellsTakeASuffixedVariantOfTheIsolatedIdentity) {
    struct Case {
        const char* suffix;
        const char* identifier;
    };
    // Digits, lower-case letters and a hyphen are accepted. A slash, an upper-case letter, a dot
    // or a text of 33 characters drops the whole suffix instead of being cleaned up.
    for (const Case& c : std::initializer_list<Case>{
             {"", "com.vexa.monitor.isolated-test"},
             {"p17", "com.vexa.monitor.isolated-test.p17"},
             {"a-0", "com.vexa.monitor.isolated-test.a-0"},
             {"../x", "com.vexa.monitor.isolated-test"},
             {"A", "com.vexa.monitor.isolated-test"},
             {"a.b", "com.vexa.monitor.isolated-test"},
             {"0123456789abcdef0123456789abcdef0", "com.vexa.monitor.isolated-test"},
         }) {
        EXPECT_EQ(isolated_test_identifier(c.suffix), c.identifier) << c.suffix;
        EXPECT_TRUE(is_isolated_test_identity(c.identifier)) << c.identifier;
    }
    // Near misses: the production name, a dot with nothing after it, extra text without a dot, and
    // suffixes with characters that are not accepted.
    for (auto id : {"com.vexa.monitor", "com.vexa.monitor.isolated-test.", "com.vexa.monitor.isolated-testx",
                    "com.vexa.monitor.isolated-test.A", "com.vexa.monitor.isolated-test./"})
        EXPECT_FALSE(is_isolated_test_identity(id)) << id;
    EXPECT_NE(sentinel_port_for(isolated_test_identifier("p17")), 45777);
}

TEST(AppContext, CarriesTheBuildConfiguration) {
    auto ctx = build_app_context(EmbeddedAssets(), "com.vexa.monitor");
    EXPECT_EQ(ctx.config.product_name, "Vexa-Monitor");
    EXPECT_EQ(ctx.config.version_text, "0.2.1");
    EXPECT_EQ(ctx.config.version.minor, 2);
    EXPECT_EQ(ctx.config.identifier, "com.vexa.monitor");
    EXPECT_EQ(ctx.config.dev_server_origin, "http://127.0.0.1:5173");
    EXPECT_EQ(ctx.config.external_bins, std::vector<std::string>{"binaries/vexa-backend"});
    EXPECT_EQ(ctx.package.description.size(), 26u);
    EXPECT_EQ(ctx.package.package_name, "vexa-monitor-desktop");
    // 32 by 32 pixels with four bytes each: 32 * 32 * 4 = 4096.
    ASSERT_EQ(ctx.default_icon.rgba.size(), 4096u);
    EXPECT_EQ(ctx.default_icon.rgba[3], 0) << "corners are transparent";
    // Row 16, column 16: (16 * 32 + 16) * 4 = 2112, so the alpha byte read below is number 2115.
    const size_t centre = (16 * 32 + 16) * 4;
    EXPECT_EQ(ctx.default_icon.rgba[centre + 3], 255);
}

}  // namespace
}  // namespace vexa::context
