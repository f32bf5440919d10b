// The bundle compiled into the shell, against the page build it came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "asset_pack.hpp"
#include "context/embedded_assets.hpp"

namespace fs = std::filesystem;

namespace vexa::context {
namespace {

// Binary mode keeps the bytes exact for the comparisons below. A file that cannot be opened gives
// an empty string, which then shows up as a mismatch.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const fs::path kDist = fs::path(VEXA_BINARY_DIR) / "dist";

TEST(CompiledBundle, EveryEntryRoundTripsToTheBuiltFile) {
    const auto assets = EmbeddedAssets::compiled();
    // The loop further down only goes from entries to files. Comparing the counts covers the other
    // direction, a built file that never reached the bundle. Names that start with a dot are left
    // out, and so is everything under a top-level dot folder, even files whose own name has no
    // dot.
    size_t files_on_disk = 0;
    for (const auto& it : fs::recursive_directory_iterator(kDist))
        if (it.is_regular_file() && it.path().filename().string()[0] != '.' &&
            fs::relative(it.path(), kDist).string()[0] != '.')
            ++files_on_disk;
    EXPECT_EQ(assets.entries().size(), files_on_disk);
    for (const auto& e : assets.entries()) {
        auto bytes = inflate_brotli({e.begin, static_cast<size_t>(e.end - e.begin)}, e.decoded_size);
        ASSERT_TRUE(bytes) << e.key;
        // The leading slash has to go: joining kDist with an absolute path would discard kDist and
        // read from the file system root.
        EXPECT_EQ(*bytes, read_all(kDist / std::string(e.key.substr(1)))) << e.key;
    }
}

TEST(CompiledBundle, HoldsTheEntryDocumentsAndArt) {
    const auto assets = EmbeddedAssets::compiled();
    for (auto key :
         {"/index.html", "/cockpit.html", "/cockpit-mini.html", "/halo.html", "/ghost.html", "/assistant.html",
          "/vexa.webmanifest", "/assets/full-horizon/day.svg", "/assets/full-horizon/raster/night.png"}) {
        auto r = assets.resolve(key);
        ASSERT_TRUE(r) << key;
        // The key must come back unchanged. Success alone could also mean that a fallback document
        // was found.
        EXPECT_EQ(*r, key);
    }
}

TEST(CompiledBundle, ScriptDigestsCoverEveryScriptInCaseInsensitiveOrder) {
    const auto assets = EmbeddedAssets::compiled();
    std::vector<std::string> script_keys;
    for (const auto& e : assets.entries())
        if (e.key.ends_with(".js")) script_keys.emplace_back(e.key);
    // Digests are matched by position, so this order must equal the one used when they were built.
    // The stable sort leaves keys that differ only in case in entry order, and the unsigned char
    // parameters keep tolower within its valid range.
    std::stable_sort(script_keys.begin(), script_keys.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
    });
    ASSERT_EQ(assets.script_digests().size(), script_keys.size());
    // Digest i belongs to sorted key i and is recomputed from the file on disk, so a stale digest
    // fails as well as a misplaced one.
    for (size_t i = 0; i < script_keys.size(); ++i)
        EXPECT_EQ(assets.script_digests()[i], tools::script_digest(read_all(kDist / script_keys[i].substr(1))))
            << script_keys[i];
    // A name made of letters and hyphens, then a hyphen and exactly eight more characters, as in
    // /assets/main-AbCd1234.js.
    const std::regex module_key(R"(^/assets/[A-Za-z-]+-[A-Za-z0-9_-]{8}\.js$)");
    for (const auto& k : script_keys) {
        // Scripts outside /assets/ are not held to this name pattern.
        if (k.starts_with("/assets/")) {
            EXPECT_TRUE(std::regex_match(k, module_key)) << k;
        }
    }
}

}  // namespace
}  // namespace vexa::context
