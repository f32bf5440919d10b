// A save killed at any moment must leave the previous file or the new one,
// never a shortened file that the merging writers would replace with
// defaults.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <random>

#include "prefs/pref_files.hpp"
#include "prefs/record_json.hpp"
#include "support/temp_dir.hpp"

namespace vexa::prefs {
namespace {

using test::TempDir;

GhostPrefs record_with(char fill, std::size_t bytes) {
    GhostPrefs prefs;
    prefs.position = CockpitPosition{fill, fill};
    prefs.extra["payload"] = std::string(bytes, fill);
    return prefs;
}

TEST(InterruptedSave, AKilledWriterLeavesTheOldOrTheNewFile) {
    TempDir dir;
    const GhostPrefs old_prefs = record_with('a', 30000);
    const GhostPrefs new_prefs = record_with('b', 90000);
    const std::string old_bytes = serialize_ghost_prefs(old_prefs, Layout::Indented);
    const std::string new_bytes = serialize_ghost_prefs(new_prefs, Layout::Indented);
    std::mt19937 rng(20240601);

    for (int round = 0; round < 25; ++round) {
        ASSERT_TRUE(save_ghost_prefs_file(dir.path(), old_prefs));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (bool flip = false;; flip = !flip)
                (void)save_ghost_prefs_file(dir.path(), flip ? old_prefs : new_prefs);
        }
        // Kill the moment the file looks half-written (an in-place writer
        // shows that between truncating and finishing), or after a random
        // while when it never does.
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 100000)(rng));
        while (std::chrono::steady_clock::now() < deadline) {
            struct stat st {};
            if (::stat(dir.file("ghost_prefs.json").c_str(), &st) == 0 &&
                static_cast<std::size_t>(st.st_size) != old_bytes.size() &&
                static_cast<std::size_t>(st.st_size) != new_bytes.size())
                break;
        }
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        const std::string bytes = dir.read("ghost_prefs.json");
        ASSERT_TRUE(bytes == old_bytes || bytes == new_bytes) << "round " << round << ": " << bytes.size() << " bytes";
        auto loaded = load_ghost_prefs_file(dir.path());
        ASSERT_TRUE(loaded) << loaded.error().message;
        EXPECT_TRUE(*loaded == old_prefs || *loaded == new_prefs);
    }
}

}  // namespace
}  // namespace vexa::prefs
