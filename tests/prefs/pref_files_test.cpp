#include "prefs/pref_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "prefs/display_prefs.hpp"
#include "prefs/record_json.hpp"
#include "prefs/source_evidence.hpp"
#include "support/temp_dir.hpp"

namespace vexa::prefs {
namespace {

using test::TempDir;

TEST(PrefFiles, EveryRecordHasItsDefaultWhenItsFileIsAbsentAndNoFileIsCreated) {
    TempDir dir;
    auto cockpit = load_cockpit_prefs_file(dir.path());
    ASSERT_TRUE(cockpit);
    EXPECT_EQ(*cockpit, (CockpitPrefs{false, 0.94, true, "live", std::nullopt}));

    auto halo = load_halo_prefs_file(dir.path());
    ASSERT_TRUE(halo);
    EXPECT_EQ(halo->gauge_count, 1);
    EXPECT_EQ(halo->gauges, (std::vector<HaloGaugeSlot>{{"global", "budgetPressure"}}));
    EXPECT_FALSE(halo->gauge_binding || halo->position || halo->size);

    auto ghost = load_ghost_prefs_file(dir.path());
    ASSERT_TRUE(ghost);
    EXPECT_EQ(*ghost, GhostPrefs{});

    auto display = load_cockpit_display_prefs_file(dir.path());
    ASSERT_TRUE(display);
    EXPECT_FALSE(display->has_value());

    auto scope = load_cockpit_project_scope_file(dir.path());
    ASSERT_TRUE(scope);
    EXPECT_FALSE(scope->has_value());

    auto evidence = load_ghost_source_evidence_file(dir.path());
    ASSERT_TRUE(evidence);
    EXPECT_EQ(dump_compact(*evidence), R"({"records":{},"version":1})");

    EXPECT_TRUE(dir.empty());
}

TEST(PrefFiles, SavesWriteTheExactIndentedBytesAndLoadThemBack) {
    TempDir dir;
    CockpitPrefs cockpit{true, 0.5, false, "sandbox", CockpitPosition{-20, 40}};
    ASSERT_TRUE(save_cockpit_prefs_file(dir.path(), cockpit));
    EXPECT_EQ(dir.read("cockpit_prefs.json"),
              "{\n"
              "  \"expanded\": true,\n"
              "  \"opacity\": 0.5,\n"
              "  \"pinned\": false,\n"
              "  \"currentMode\": \"sandbox\",\n"
              "  \"position\": {\n"
              "    \"x\": -20,\n"
              "    \"y\": 40\n"
              "  }\n"
              "}");
    EXPECT_EQ(*load_cockpit_prefs_file(dir.path()), cockpit);

    HaloPrefs halo;
    halo.gauges.clear();
    halo.size = HaloSize{300, 200.5};
    ASSERT_TRUE(save_halo_prefs_file(dir.path(), halo));
    EXPECT_EQ(dir.read("halo_prefs.json"),
              "{\n"
              "  \"gaugeCount\": 1,\n"
              "  \"gauges\": [],\n"
              "  \"position\": null,\n"
              "  \"size\": {\n"
              "    \"width\": 300.0,\n"
              "    \"height\": 200.5\n"
              "  }\n"
              "}");
    EXPECT_EQ(*load_halo_prefs_file(dir.path()), halo);

    GhostPrefs ghost;
    ghost.visible_lines = std::vector<std::string>{"spend"};
    ghost.extra["theme"] = Json::object();
    ghost.extra["pins"] = Json::parse(R"([{"b":2,"a":1}])");
    ASSERT_TRUE(save_ghost_prefs_file(dir.path(), ghost));
    EXPECT_EQ(dir.read("ghost_prefs.json"),
              "{\n"
              "  \"position\": null,\n"
              "  \"size\": null,\n"
              "  \"visibleLines\": [\n"
              "    \"spend\"\n"
              "  ],\n"
              "  \"pins\": [\n"
              "    {\n"
              "      \"a\": 1,\n"
              "      \"b\": 2\n"
              "    }\n"
              "  ],\n"
              "  \"theme\": {}\n"
              "}");
    EXPECT_EQ(*load_ghost_prefs_file(dir.path()), ghost);

    CockpitProjectScope scope{std::nullopt, std::string("alpha"), std::nullopt};
    ASSERT_TRUE(save_cockpit_project_scope_file(dir.path(), scope));
    EXPECT_EQ(dir.read("cockpit_project_scope.json"),
              "{\n  \"mode\": null,\n  \"projectName\": \"alpha\",\n  \"appMode\": null\n}");
    EXPECT_EQ(**load_cockpit_project_scope_file(dir.path()), scope);

    ASSERT_TRUE(save_cockpit_display_prefs_file(dir.path(), Json::object()));
    EXPECT_EQ(dir.read("cockpit_display_prefs.json"), "{}");
    ASSERT_TRUE(save_cockpit_display_prefs_file(dir.path(), Json::parse(R"({"b":[],"a":{"d":2,"c":3}})")));
    EXPECT_EQ(dir.read("cockpit_display_prefs.json"),
              "{\n  \"a\": {\n    \"c\": 3,\n    \"d\": 2\n  },\n  \"b\": []\n}");

    ASSERT_TRUE(save_ghost_source_evidence_file(dir.path(), Json(42)));
    EXPECT_EQ(dir.read("ghost_source_evidence.json"), "42");
    EXPECT_EQ(*load_ghost_source_evidence_file(dir.path()), Json(42));

    // Only the target files remain: no temporary sibling is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 6u);
}

TEST(PrefFiles, ASaveOfTheBytesAlreadyStoredLeavesTheFileUntouched) {
    // A replacement is a new file renamed over the old one, so the file's
    // identity tells a rewrite from a file left alone.
    TempDir dir;
    const auto identity = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(dir.file("cockpit_prefs.json").c_str(), &st), 0);
        return st.st_ino;
    };
    const CockpitPrefs sandbox{false, 0.94, true, "sandbox", std::nullopt};
    ASSERT_TRUE(save_cockpit_prefs_file(dir.path(), sandbox));
    const auto first = identity();
    ASSERT_TRUE(save_cockpit_prefs_file(dir.path(), sandbox));
    EXPECT_EQ(identity(), first);

    const std::string stored = dir.read("cockpit_prefs.json");
    struct Case {
        const char* what;
        std::string on_disk;
    };
    for (const Case& c : {Case{"other bytes", stored.substr(0, stored.size() - 1) + " "},
                          Case{"the bytes and more", stored + "\n"}, Case{"a prefix of them", stored.substr(0, 5)}}) {
        SCOPED_TRACE(c.what);
        dir.write("cockpit_prefs.json", c.on_disk);
        const auto before = identity();
        ASSERT_TRUE(save_cockpit_prefs_file(dir.path(), sandbox));
        EXPECT_EQ(dir.read("cockpit_prefs.json"), stored);
        EXPECT_NE(identity(), before);
    }
}

TEST(PrefFiles, CockpitLoadNormalisesTheModeAndClampsTheOpacity) {
    struct Case {
        std::string file;
        double opacity;
        std::string mode;
    };
    const Case cases[] = {
        {R"({"opacity": 2})", 1.0, "live"},
        {R"({"opacity": 0.1})", 0.4, "live"},
        {R"({"opacity": 0.7, "currentMode": " Sandbox\n"})", 0.7, "sandbox"},
        {R"({"currentMode": "SHOWCASE"})", 0.94, "showcase"},
        {R"({"currentMode": "party"})", 0.94, "live"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write("cockpit_prefs.json", c.file);
        auto prefs = load_cockpit_prefs_file(dir.path());
        ASSERT_TRUE(prefs) << c.file;
        EXPECT_EQ(prefs->opacity, c.opacity) << c.file;
        EXPECT_EQ(prefs->current_mode, c.mode) << c.file;
    }
}

TEST(PrefFiles, DamagedFilesAreErrorsNamingTheFileAndAreLeftUntouched) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string error_start;
    };
    const Case cases[] = {
        {"cockpit_prefs.json", "", "cockpit_prefs.json: parse error at line 1, column 1"},
        {"halo_prefs.json", "{\"gaugeCount\": 1", "halo_prefs.json: parse error"},
        {"ghost_prefs.json", "\xFF\xFE{}", "ghost_prefs.json: stream did not contain valid UTF-8"},
        {"cockpit_display_prefs.json", "[1, 2]", "cockpit_display_prefs.json: invalid type"},
        {"cockpit_project_scope.json", "null", "cockpit_project_scope.json: invalid type: null"},
        {"ghost_source_evidence.json", "{", "ghost_source_evidence.json: parse error"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.write(c.name, c.bytes);
        Error e;
        if (c.name == "cockpit_prefs.json") e = load_cockpit_prefs_file(dir.path()).error();
        if (c.name == "halo_prefs.json") e = load_halo_prefs_file(dir.path()).error();
        if (c.name == "ghost_prefs.json") e = load_ghost_prefs_file(dir.path()).error();
        if (c.name == "cockpit_display_prefs.json") e = load_cockpit_display_prefs_file(dir.path()).error();
        if (c.name == "cockpit_project_scope.json") e = load_cockpit_project_scope_file(dir.path()).error();
        if (c.name == "ghost_source_evidence.json") e = load_ghost_source_evidence_file(dir.path()).error();
        EXPECT_EQ(e.message.rfind(c.error_start, 0), 0u) << e.message;
        EXPECT_EQ(dir.read(c.name), c.bytes);
    }
}

TEST(PrefFiles, AFolderUnderTheFileNameIsAReadErrorNotTheDefault) {
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("halo_prefs.json").c_str(), 0700), 0);
    auto halo = load_halo_prefs_file(dir.path());
    ASSERT_FALSE(halo);
    EXPECT_EQ(halo.error().message, "halo_prefs.json: read: Is a directory");
    EXPECT_FALSE(save_halo_prefs_file(dir.path(), HaloPrefs{}));
}

TEST(PrefFiles, GeometryHelpersChangeOneFieldAndRecoverFromADamagedFile) {
    TempDir dir;
    ASSERT_TRUE(save_cockpit_prefs_file(dir.path(), CockpitPrefs{true, 0.6, false, "showcase", std::nullopt}));
    ASSERT_TRUE(store_cockpit_position(dir.path(), CockpitPosition{201, 101}));
    EXPECT_EQ(*load_cockpit_prefs_file(dir.path()),
              (CockpitPrefs{true, 0.6, false, "showcase", CockpitPosition{201, 101}}));
    ASSERT_TRUE(store_cockpit_position(dir.path(), std::nullopt));
    EXPECT_FALSE(load_cockpit_prefs_file(dir.path())->position);

    dir.write("halo_prefs.json", "not json");
    ASSERT_TRUE(store_halo_position(dir.path(), CockpitPosition{5, 6}));
    ASSERT_TRUE(store_halo_size(dir.path(), HaloSize{200.5, 100.25}));
    HaloPrefs expected;
    expected.position = CockpitPosition{5, 6};
    expected.size = HaloSize{200.5, 100.25};
    EXPECT_EQ(*load_halo_prefs_file(dir.path()), expected);

    GhostPrefs ghost;
    ghost.extra["kept"] = true;
    ASSERT_TRUE(save_ghost_prefs_file(dir.path(), ghost));
    ASSERT_TRUE(store_ghost_position(dir.path(), CockpitPosition{-1, -2}));
    ghost.position = CockpitPosition{-1, -2};
    EXPECT_EQ(*load_ghost_prefs_file(dir.path()), ghost);
}

}  // namespace
}  // namespace vexa::prefs
