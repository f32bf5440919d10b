/*
 * Exercises the launcher's log from line format to file handling, using real files in a temporary
 * folder. Starting a run moves a non-empty log to its .prev name, and later appends go to a fresh
 * file. The backend's logs rotate the same way but are handed out as an open descriptor. Launcher
 * logs are found by app id under XDG_DATA_HOME, so those tests set that variable before the first
 * log call.
 */
#include "shell/launcher_log.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "shell/data_dir.hpp"
#include "support/atomic_file.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace vexa::shell {
namespace {

namespace fs = std::filesystem;
using vexa::test::ScopedEnv;
using vexa::test::TempDir;

TEST(LauncherLog, FormatsElapsedMillisecondsRightAligned) {
    // The number is padded to six columns: 42 gets four spaces and 999999 fills the field. A
    // seventh digit widens the line and is not cut off.
    struct Case {
        std::uint64_t ms;
        const char* expected;
    } cases[] = {
        {0, "[+     0ms] hello\n"},
        {42, "[+    42ms] hello\n"},
        {999999, "[+999999ms] hello\n"},
        {1234567, "[+1234567ms] hello\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_log_line(c.ms, "hello"), c.expected) << c.ms;
    EXPECT_EQ(format_log_line(7, "50% done {}"), "[+     7ms] 50% done {}\n") << "message is not a format";
}

TEST(LauncherLog, RotatedNameInsertsPrevBeforeTheLastExtension) {
    // Only the last dot starts an extension, so backend.stdout keeps its inner dot. A leading dot
    // does not count as one, which is why .hidden gets its suffix at the end.
    struct Case {
        const char* name;
        const char* rotated;
    } cases[] = {
        {"launcher.log", "launcher.prev.log"},
        {"backend.stdout.log", "backend.stdout.prev.log"},
        {"notes", "notes.prev"},
        {".hidden", ".hidden.prev"},
    };
    for (const auto& c : cases) EXPECT_EQ(rotated_log_name(c.name), c.rotated) << c.name;
}

class LogFolder : public ::testing::Test {
protected:
    TempDir tmp;
    std::string file(const std::string& name) const { return tmp.path() + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        ASSERT_TRUE(write_file_atomic(file(name), bytes));
    }
    // A missing file reads as a marker text, so a failed comparison shows that it was absent and
    // not empty.
    std::string read(const std::string& name) const {
        auto r = read_file(file(name));
        return r ? *r : std::string("<missing>");
    }
};

TEST_F(LogFolder, RotationMovesOnlyNonEmptyRegularFiles) {
    write("a.log", "old run\n");
    write("a.prev.log", "older run\n");
    rotate_log_file(file("a.log"));
    EXPECT_FALSE(fs::exists(file("a.log")));
    EXPECT_EQ(read("a.prev.log"), "old run\n") << "an older .prev file is replaced";

    // Rotating an empty log would overwrite the last useful one with nothing.
    write("empty.log", "");
    write("empty.prev.log", "kept\n");
    rotate_log_file(file("empty.log"));
    EXPECT_EQ(read("empty.prev.log"), "kept\n") << "an empty file is not rotated";
    EXPECT_TRUE(fs::exists(file("empty.log")));

    // The link's target has content, so a check that followed links would rotate it.
    write("target", "linked\n");
    fs::create_symlink(file("target"), file("link.log"));
    rotate_log_file(file("link.log"));
    EXPECT_TRUE(fs::is_symlink(file("link.log"))) << "a link stays where it is";
    EXPECT_FALSE(fs::exists(file("link.prev.log")));

    fs::create_directory(file("dir.log"));
    write("dir.log/inner", "x");
    rotate_log_file(file("dir.log"));
    EXPECT_TRUE(fs::is_directory(file("dir.log")));

    rotate_log_file(file("missing.log"));  // nothing to do, nothing thrown
    EXPECT_FALSE(fs::exists(file("missing.prev.log")));
}

TEST_F(LogFolder, BackendLogIsRotatedThenOpenedEmpty) {
    write("backend.stdout.log", "attempt 1\n");
    auto fd = open_fresh_log(tmp.path(), "backend.stdout.log");
    ASSERT_TRUE(fd);
    // The text is exactly 10 bytes, so a short write fails here.
    ASSERT_EQ(::write(fd->get(), "attempt 2\n", 10), 10);
    EXPECT_EQ(read("backend.stdout.prev.log"), "attempt 1\n");
    EXPECT_EQ(read("backend.stdout.log"), "attempt 2\n");
    // With close-on-exec set, a program started later does not inherit this descriptor by
    // accident.
    EXPECT_NE(::fcntl(fd->get(), F_GETFD) & FD_CLOEXEC, 0);

    // Unlike the launcher's log, this call does not create its folder; it reports failure.
    EXPECT_FALSE(open_fresh_log(tmp.path() + "/no-such-folder", "backend.stderr.log"));
}

TEST_F(LogFolder, LauncherLogStartsEmptyEachRunAndKeepsThePreviousOne) {
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path());
    const std::string id = "com.vexa.monitor.log-test";
    const std::string dir = tmp.path() + "/" + id;

    // Appending before the start leaves a non-empty log, which then plays the part of the previous
    // run.
    append_launcher_log(id, "first run line");  // creates the folder on demand
    start_launcher_log(id);
    EXPECT_NE(read(id + "/launcher.prev.log").find("ms] first run line\n"), std::string::npos);
    EXPECT_EQ(read(id + "/launcher.log"), "");

    start_launcher_log(id);  // an empty log does not replace the kept one
    EXPECT_NE(read(id + "/launcher.prev.log").find("first run line"), std::string::npos);

    append_launcher_log(id, "second run");
    append_launcher_log(id, "more");
    const std::string text = read(id + "/launcher.log");
    // Two appends make two newlines, so the earlier run's line is gone and no blank line was
    // added.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
    EXPECT_EQ(text.substr(0, 2), "[+");
    EXPECT_NE(text.find("ms] second run\n"), std::string::npos);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // Only the owner may enter or list the log folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(LogFolder, LinesFromManyThreadsArriveWhole) {
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path());
    const std::string id = "com.vexa.monitor.log-threads";
    start_launcher_log(id);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i)
                append_launcher_log(id, "thread " + std::to_string(t) + " line " + std::string(200, 'x'));
        });
    for (auto& th : threads) th.join();
    const std::string text = read(id + "/launcher.log");
    std::size_t lines = 0, pos = 0;
    while (pos < text.size()) {
        const auto end = text.find('\n', pos);
        ASSERT_NE(end, std::string::npos);
        const std::string line = text.substr(pos, end - pos);
        EXPECT_EQ(line.substr(0, 2), "[+");
        // A line shorter than 200 characters wraps the unsigned subtraction, and substr then
        // throws, which also fails the test.
        EXPECT_EQ(line.substr(line.size() - 200), std::string(200, 'x'));
        ++lines;
        pos = end + 1;
    }
    // 8 threads times 50 lines: none lost, none split.
    EXPECT_EQ(lines, 400u);
}

TEST_F(LogFolder, AnUnusableLogIsSilentlyLost) {
    ScopedEnv xdg("XDG_DATA_HOME", tmp.path());
    const std::string id = "com.vexa.monitor.log-broken";
    // The folder blocks both rotation and opening, and neither call may throw or remove it.
    fs::create_directories(file(id + "/launcher.log"));  // a folder where the file should be
    start_launcher_log(id);
    append_launcher_log(id, "lost");
    EXPECT_TRUE(fs::is_directory(file(id + "/launcher.log")));
}

TEST(DataDir, FollowsXdgDataHomeOrFallsBackToTheHomeFolder) {
    TempDir tmp;
    {
        // The trailing slash must not be doubled when the id is joined on.
        ScopedEnv xdg("XDG_DATA_HOME", tmp.path() + "/xdg/");
        EXPECT_EQ(*app_data_dir_path("com.x"), tmp.path() + "/xdg/com.x");
    }
    ScopedEnv home("HOME", tmp.path() + "/home");
    // An empty or relative value is ignored in favour of .local/share under HOME.
    for (const char* unusable : {"", "relative/path"}) {
        ScopedEnv xdg("XDG_DATA_HOME", unusable);
        EXPECT_EQ(*app_data_dir_path("com.x"), tmp.path() + "/home/.local/share/com.x") << unusable;
    }
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    // Nothing has created the home folder yet, so the whole chain of parents has to be made.
    auto made = ensure_app_data_dir("com.x");
    ASSERT_TRUE(made);
    EXPECT_TRUE(fs::is_directory(*made));
    EXPECT_TRUE(ensure_app_data_dir("com.x")) << "an existing folder is fine";
    // The id becomes a path component, so one that climbs out of the data folder, or is empty, is
    // refused.
    EXPECT_FALSE(app_data_dir_path("../escape"));
    EXPECT_FALSE(app_data_dir_path(""));

    // The base path is a regular file, so no folder can be created beneath it.
    ScopedEnv blocked("XDG_DATA_HOME", tmp.path() + "/file");
    ASSERT_TRUE(write_file_atomic(tmp.path() + "/file", "not a folder"));
    EXPECT_FALSE(ensure_app_data_dir("com.x"));
}

}  // namespace
}  // namespace vexa::shell
