/*
 * Checks asset lookup, media types and script digests on small tables made in memory instead of
 * the compiled bundle. Fixture compresses a few texts with the build step's own packer and hands
 * EmbeddedAssets a table of pointers into them, so lookup has to find a key and then inflate its
 * stream. Lookup has three outcomes that the tests keep apart: an error, a success with no asset,
 * and a served asset. The last tests call the media type and digest functions directly, without a
 * table.
 */
#include "context/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asset_pack.hpp"

namespace vexa::context {
namespace {

// A small table built the way the build step builds the real one.
struct Fixture {
    // streams owns the compressed bytes that the table points at, so these vectors must not change
    // once the table is filled. A copied Fixture would still point into the original's streams.
    std::vector<std::string> keys, streams, raws;
    std::vector<CompiledAsset> table;
    explicit Fixture(std::vector<std::pair<std::string, std::string>> files) {
        for (auto& [k, raw] : files) {
            keys.push_back(k);
            raws.push_back(raw);
            streams.push_back(tools::compress_asset(raw, tools::Content::Text));
        }
        // A second loop on purpose: while streams is still growing, a reallocation can move its
        // strings, and short ones keep their bytes inside the string object. Pointers taken in the
        // first loop could then dangle.
        for (size_t i = 0; i < keys.size(); ++i) {
            auto* b = reinterpret_cast<const unsigned char*>(streams[i].data());
            // end is one past the last compressed byte, and the last field is the size of the raw
            // text, not of the stream.
            table.push_back({keys[i], b, b + streams[i].size(), raws[i].size()});
        }
    }
    // The table's pointers lead back into this fixture, so keep it alive while the returned object
    // is in use.
    EmbeddedAssets assets() const { return EmbeddedAssets(table, {}); }
};

TEST(EmbeddedAssets, LookupFallsBackInOrder) {
    Fixture f({{"/index.html", "index"},
               {"/cockpit.html", "cockpit"},
               {"/docs/index.html", "docs"},
               {"/assets/main-AbCd1234.js", "js"},
               {"/halo", "bare halo"},
               {"/halo.html", "halo doc"}});
    const auto assets = f.assets();
    struct Case {
        const char* request;
        const char* key;
    };
    // Each row stops at the first key that exists. For "/docs" neither "/docs" nor "/docs.html" is
    // in the table, so "/docs/index.html" answers; "/halo" never gets as far as "/halo.html".
    const Case cases[] = {
        {"/assets/main-AbCd1234.js", "/assets/main-AbCd1234.js"},  // exact
        {"/cockpit", "/cockpit.html"},                             // + ".html"
        {"/docs", "/docs/index.html"},                             // + "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/halo", "/halo"},                // exact wins over + ".html"
        {"/unknown/path", "/index.html"},  // last resort
        {"/", "/index.html"},
        {"", "/index.html"},
    };
    for (const auto& c : cases) {
        // served has two layers: the outer one tells whether lookup failed, the inner one whether
        // an asset was found. Both are asserted before the key is read.
        auto served = assets.lookup(c.request);
        ASSERT_TRUE(served) << c.request;
        ASSERT_TRUE(served->has_value()) << c.request;
        EXPECT_EQ((*served)->key, c.key) << c.request;
    }
    auto cockpit = assets.lookup("/cockpit");
    EXPECT_EQ((*cockpit)->bytes, "cockpit");
    EXPECT_EQ((*cockpit)->media_type, "text/html; charset=utf-8");
}

TEST(EmbeddedAssets, MissingIndexMeansNoAnswer) {
    Fixture f(std::vector<std::pair<std::string, std::string>>{{"/a.js", "x"}});
    auto served = f.assets().lookup("/nope");
    // A table without /index.html leaves the last resort empty, and that is reported as a success
    // with no asset, not as an error.
    ASSERT_TRUE(served);
    EXPECT_FALSE(served->has_value());
}

TEST(EmbeddedAssets, CorruptStreamIsAnError) {
    const std::string junk = "not brotli at all";
    auto* b = reinterpret_cast<const unsigned char*>(junk.data());
    // The key matches exactly, so lookup gets as far as inflating the junk. The 100 is merely a
    // claimed decoded size that the stream never delivers.
    const CompiledAsset table[] = {{"/index.html", b, b + junk.size(), 100}};
    EmbeddedAssets assets(table, {});
    auto served = assets.lookup("/index.html");
    ASSERT_FALSE(served);
    EXPECT_EQ(served.error().message, "embedded asset is corrupt");
}

// The extension is matched without regard to case (day.PNG), and a dot in a folder name, as in
// /dir.d/noext, does not count as one.
TEST(MediaType, ByExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"/index.html", "text/html; charset=utf-8"},          {"/assets/main-x.js", "text/javascript; charset=utf-8"},
        {"/vexa.webmanifest", "application/manifest+json"},   {"/assets/full-horizon/day.svg", "image/svg+xml"},
        {"/assets/full-horizon/raster/day.PNG", "image/png"}, {"/assets/font-x.woff2", "font/woff2"},
        {"/assets/style-x.css", "text/css; charset=utf-8"},   {"/noext", "application/octet-stream"},
        {"/dir.d/noext", "application/octet-stream"},
    };
    for (auto [path, type] : cases) EXPECT_EQ(media_type_for(path), type) << path;
}

// The same script checked out with either kind of line end must give one digest, while any other
// change, even a single trailing space, gives another.
TEST(ScriptDigest, CrLfFoldsToLf) {
    const std::string lf = "self.addEventListener('push', () => {});\nconsole.log(1);\n";
    const std::string crlf = "self.addEventListener('push', () => {});\r\nconsole.log(1);\r\n";
    EXPECT_EQ(tools::script_digest(lf), tools::script_digest(crlf));
    EXPECT_NE(tools::script_digest(lf), tools::script_digest(lf + " "));
    // A lone CR is content, not a line end.
    EXPECT_NE(tools::script_digest("a\rb"), tools::script_digest("ab"));
    // Known value: SHA-256 of the empty text.
    EXPECT_EQ(tools::script_digest(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
}

}  // namespace
}  // namespace vexa::context
