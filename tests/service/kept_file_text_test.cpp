// A text kept while the files it was read from stay as they were: it is
// built again after each way a user changes a credentials file, and only
// then.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "storage/kept_file_text.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

namespace fs = std::filesystem;

// The file's change time, which the clock moves in steps coarser than a
// test's calls: a change that only it shows is repeated (a bounded number
// of times) until it shows.
std::int64_t changed_ns(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
}

void until_change_time_moves(const std::string& file, const std::function<void()>& change) {
    const std::int64_t before = changed_ns(file);
    for (int i = 0; i < 100'000; ++i) {
        change();
        if (changed_ns(file) != before) return;
    }
    FAIL() << "the change time of " << file << " never moved";
}

TEST(KeptFileText, IsBuiltAgainExactlyWhenAFileOrTheKeyChanged) {
    vexa::test::TempDir dir;
    const std::string file = dir.file("adc.json");
    const std::vector<std::string> paths = {dir.file("absent.json"), file};
    KeptFileText kept;
    int builds = 0;
    std::string key = "stored";
    auto text = [&](AppMode mode = AppMode::Live) {
        return *kept.text(mode, paths, key, [&] {
            ++builds;
            std::ifstream in(file);
            return key + ":" + std::string(std::istreambuf_iterator<char>(in), {});
        });
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool built;
        std::string text;
    };
    const Step steps[] = {
        {"the first call", [] {}, true, "stored:"},
        {"nothing changed, no file", [] {}, false, "stored:"},
        {"the file appears", [&] { std::ofstream(file) << "one"; }, true, "stored:one"},
        {"nothing changed", [] {}, false, "stored:one"},
        {"written again with the same size and time",
         [&] {
             const auto written = fs::last_write_time(file);
             until_change_time_moves(file, [&] {
                 std::ofstream(file) << "two";
                 fs::last_write_time(file, written);
             });
         },
         true, "stored:two"},
        {"replaced by a rename",
         [&] {
             std::ofstream(dir.file("next.json")) << "six";
             fs::rename(dir.file("next.json"), file);
         },
         true, "stored:six"},
        {"its mode changed",
         [&] {
             until_change_time_moves(file, [&] {
                 fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
                 fs::permissions(file, fs::perms::owner_read);
             });
         },
         true, "stored:six"},
        {"the key changed", [&] { key = "other"; }, true, "other:six"},
        {"removed", [&] { fs::remove(file); }, true, "other:"},
        {"still absent", [] {}, false, "other:"},
    };
    for (const Step& step : steps) {
        step.change();
        const int before = builds;
        EXPECT_EQ(text(), step.text) << step.what;
        EXPECT_EQ(builds - before, step.built ? 1 : 0) << step.what;
    }
    // Each mode keeps its own.
    const int before = builds;
    EXPECT_EQ(text(AppMode::Sandbox), "other:");
    EXPECT_EQ(text(AppMode::Sandbox), "other:");
    EXPECT_EQ(text(), "other:");
    EXPECT_EQ(builds - before, 1);
}

}  // namespace
}  // namespace vexa::service
