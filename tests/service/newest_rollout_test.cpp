// The newest Codex rollout file as the sessions folder changes under a
// watching finder: after each change it must name what a fresh walk of the
// folder names, including changes that hand the title back to an older file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "agents/newest_rollout.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

namespace fs = std::filesystem;

// Write times are set, not left to the clock, whose steps are coarser than
// the writes of a test.
fs::file_time_type at(int minute) {
    return fs::file_time_type(std::chrono::duration_cast<fs::file_time_type::duration>(std::chrono::hours(490'000))) +
           std::chrono::minutes(minute);
}

void write(const fs::path& file, int minute, const std::string& text = "{}\n") {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::app) << text;
    fs::last_write_time(file, at(minute));
}

std::string name_of(const RolloutFile& f) { return f.path.empty() ? "" : f.path.filename().string(); }

TEST(NewestRollout, NamesWhatAWalkNamesAfterEachChange) {
    vexa::test::TempDir dir;
    const fs::path root = fs::path(dir.path()) / "sessions";
    const fs::path day1 = root / "2026" / "01" / "01", day2 = root / "2026" / "01" / "02";
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string newest;  // "" for none
    };
    const Step steps[] = {
        {"no folder yet", [] {}, ""},
        {"the folder and a first file", [&] { write(day1 / "rollout-a.jsonl", 10); }, "rollout-a.jsonl"},
        {"a later file in a new day's folder", [&] { write(day2 / "rollout-b.jsonl", 20); }, "rollout-b.jsonl"},
        {"another kind of file is no rollout", [&] { write(day2 / "notes-c.jsonl", 90); }, "rollout-b.jsonl"},
        {"an older file written to again", [&] { write(day1 / "rollout-a.jsonl", 30); }, "rollout-a.jsonl"},
        {"the newest file written to again", [&] { write(day1 / "rollout-a.jsonl", 31); }, "rollout-a.jsonl"},
        {"the newest file's time set back", [&] { fs::last_write_time(day1 / "rollout-a.jsonl", at(5)); },
         "rollout-b.jsonl"},
        {"a file moved in with a later time",
         [&] {
             write(root / "staging" / "rollout-d.jsonl", 40);
             fs::rename(root / "staging" / "rollout-d.jsonl", day1 / "rollout-d.jsonl");
         },
         "rollout-d.jsonl"},
        {"the newest file removed", [&] { fs::remove(day1 / "rollout-d.jsonl"); }, "rollout-b.jsonl"},
        {"the newest file renamed to another kind",
         [&] { fs::rename(day2 / "rollout-b.jsonl", day2 / "rollout-b.jsonl.bak"); }, "rollout-a.jsonl"},
        {"an older file made and removed",
         [&] {
             write(day2 / "rollout-e.jsonl", 1);
             fs::remove(day2 / "rollout-e.jsonl");
         },
         "rollout-a.jsonl"},
        {"a whole day's folder moved in",
         [&] {
             write(dir.path() + std::string("/elsewhere/rollout-f.jsonl"), 50);
             fs::rename(fs::path(dir.path()) / "elsewhere", root / "2026" / "01" / "03");
         },
         "rollout-f.jsonl"},
        {"a file written in the folder that moved in",
         [&] { write(root / "2026" / "01" / "03" / "rollout-g.jsonl", 60); }, "rollout-g.jsonl"},
        {"that folder removed", [&] { fs::remove_all(root / "2026" / "01" / "03"); }, "rollout-a.jsonl"},
        {"the whole folder removed", [&] { fs::remove_all(root); }, ""},
        {"the folder made again", [&] { write(day2 / "rollout-h.jsonl", 70); }, "rollout-h.jsonl"},
    };
    NewestRollout finder(root);
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(name_of(finder.newest()), step.newest) << step.what;
        EXPECT_EQ(finder.newest().path, newest_rollout_by_walk(root).path) << step.what;
    }
}

// A rollout file that is a symbolic link changes where no watch of the
// folder sees it, so the finder walks the folder on every call.
TEST(NewestRollout, ALinkedRolloutFileIsFollowedOnEveryCall) {
    vexa::test::TempDir dir;
    const fs::path root = fs::path(dir.path()) / "sessions";
    const fs::path target = fs::path(dir.path()) / "kept" / "real.jsonl";
    write(root / "rollout-a.jsonl", 10);
    write(target, 5);
    fs::create_symlink(target, root / "rollout-link.jsonl");
    NewestRollout finder(root);
    EXPECT_EQ(name_of(finder.newest()), "rollout-a.jsonl");
    write(target, 20);
    EXPECT_EQ(name_of(finder.newest()), "rollout-link.jsonl");
}

}  // namespace
}  // namespace vexa::service
