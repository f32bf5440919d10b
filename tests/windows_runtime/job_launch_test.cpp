#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "windows_runtime/process_fixture.hpp"
#include "windows_runtime/spawn.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::windows_runtime {
namespace {

using namespace std::chrono_literals;
using vexa::testing::eventually;
using vexa::testing::live_session_members;

const std::string kFake = FAKE_SIDECAR_PATH;

struct Logs {
    UniqueFd out, err;
};
Logs open_logs(const std::filesystem::path& dir) {
    return {UniqueFd(::open((dir / "out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
            UniqueFd(::open((dir / "err.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))};
}

LaunchDescription fake(std::vector<std::string> args) {
    LaunchDescription d;
    d.program = kFake;
    d.arguments = std::move(args);
    return d;
}

TEST(ChildEnvironment, ChangesReplaceIgnoringCaseRemoveAndSortStably) {
    auto base =
        parse_environment_block({"Path=/usr/bin", "vexa_desktop_mode=0", "B=1", "a=2", "=C:=weird", "NOEQUALS"});
    ASSERT_TRUE(base);
    EnvironmentChanges changes;
    changes["path"] = "/opt/bin";
    changes["VEXA_DESKTOP_MODE"] = "1";
    changes["MISSING"] = std::nullopt;
    auto env = build_child_environment(*base, changes);
    ASSERT_TRUE(env);
    EnvironmentList expected{
        {"=C:", "weird"}, {"a", "2"}, {"B", "1"}, {"path", "/opt/bin"}, {"VEXA_DESKTOP_MODE", "1"}};
    EXPECT_EQ(*env, expected);
}

TEST(ChildEnvironment, RefusesBadKeysAndNulCharacters) {
    struct Case {
        std::string name;
        std::optional<std::string> value;
        const char* message;
    };
    const Case cases[] = {
        {"", "x", "invalid backend environment key"},
        {"A=B", "x", "invalid backend environment key"},
        {std::string("A\0B", 3), "x", "NUL in backend process configuration"},
        {"OK", std::string("x\0y", 3), "NUL in backend process configuration"},
    };
    for (const auto& c : cases) {
        EnvironmentChanges changes;
        changes[c.name] = c.value;
        auto env = build_child_environment({}, changes);
        ASSERT_FALSE(env);
        EXPECT_EQ(env.error().kind, ErrorKind::InvalidInput);
        EXPECT_EQ(env.error().message, c.message);
    }
    auto block = parse_environment_block({std::string("X=a\0b", 5)});
    ASSERT_FALSE(block);
    EXPECT_EQ(block.error().message, "NUL in backend process configuration");
}

TEST(ExecutableLookup, BareNameUsesTheChildsPath) {
    auto dir = vexa::testing::make_temp_dir();
    std::filesystem::copy_file(kFake, dir / "my-backend");
    auto found = find_backend_executable("my-backend", {{"path", "/nonexistent:" + dir.string()}});
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, (dir / "my-backend").string());
    auto missing = find_backend_executable("my-backend", {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::Os);
    std::filesystem::remove_all(dir);
}

TEST(JobLaunch, ChildGetsArgumentsEnvironmentFolderAndOnlyThreeDescriptors) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    auto launch = fake({"report", "--bind-port", "0", "--db-path", "a \"quoted\" path\\"});
    launch.set_env("VEXA_RUNTIME_DIR", dir.string());
    launch.set_env("VEXA_SPAWN_TEST", "yes");
    launch.working_directory = dir.string();
    // A descriptor of the shell that must not reach the child.
    UniqueFd leak(::open("/dev/null", O_RDONLY));
    auto child = spawn_backend_in_job(launch, logs.out.get(), logs.err.get());
    ASSERT_TRUE(child) << child.error().message;
    EXPECT_EQ(child->executable_path, std::filesystem::canonical(kFake));
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(dir / "report.txt"); }));
    std::ifstream in(dir / "report.txt");
    std::vector<std::string> args;
    std::map<std::string, std::string> fds;
    std::set<std::string> env;
    std::string cwd, line;
    while (std::getline(in, line)) {
        if (line.starts_with("arg=")) args.push_back(line.substr(4));
        if (line.starts_with("cwd=")) cwd = line.substr(4);
        if (line.starts_with("env=")) env.insert(line.substr(4));
        if (line.starts_with("fd=")) {
            auto sp = line.find(' ');
            fds[line.substr(3, sp - 3)] = line.substr(sp + 1);
        }
    }
    std::vector<std::string> expected_args{
        std::filesystem::canonical(kFake).string(), "report", "--bind-port", "0", "--db-path", "a \"quoted\" path\\"};
    EXPECT_EQ(args, expected_args);
    EXPECT_EQ(cwd, std::filesystem::canonical(dir).string());
    EXPECT_TRUE(env.count("VEXA_SPAWN_TEST=yes"));
    ASSERT_EQ(fds.size(), 3u) << "only standard input, output and error are inherited";
    EXPECT_EQ(fds["0"], "/dev/null");
    EXPECT_EQ(fds["1"], (std::filesystem::canonical(dir) / "out.log").string());
    EXPECT_EQ(fds["2"], (std::filesystem::canonical(dir) / "err.log").string());
    EXPECT_TRUE(process_is_in_backend_job(*child, static_cast<pid_t>(child->pid)));
    EXPECT_FALSE(process_is_in_backend_job(*child, ::getpid()));
    EXPECT_TRUE(terminate_backend_job(*child, 4s));
    std::filesystem::remove_all(dir);
}

TEST(JobLaunch, FailuresBeforeOrAtExecLeaveNoChild) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    std::ofstream(dir / "not-executable") << "plain text";
    struct Case {
        LaunchDescription launch;
        const char* message_start;
    };
    LaunchDescription missing = fake({});
    missing.program = (dir / "absent").string();
    LaunchDescription not_exec = fake({});
    not_exec.program = (dir / "not-executable").string();
    LaunchDescription bad_cwd = fake({"healthy"});
    bad_cwd.working_directory = (dir / "no-such-folder").string();
    LaunchDescription nul_arg = fake({std::string("a\0b", 3)});
    LaunchDescription long_line = fake({std::string(40000, 'x')});
    const Case cases[] = {
        {missing, "realpath: "},
        {not_exec, "execve: Permission denied"},
        {bad_cwd, "chdir: No such file or directory"},
        {nul_arg, "NUL in backend process configuration"},
        {long_line, "backend command line is too long"},
    };
    for (const auto& c : cases) {
        auto child = spawn_backend_in_job(c.launch, logs.out.get(), logs.err.get());
        ASSERT_FALSE(child);
        EXPECT_TRUE(child.error().message.starts_with(c.message_start)) << child.error().message;
        EXPECT_NE(child.error().kind, ErrorKind::TimedOut);
    }
    std::filesystem::remove_all(dir);
}

TEST(JobTermination, StopsChildrenAndGrandchildrenAndConfirms) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    auto child = spawn_backend_in_job(fake({"tree"}), logs.out.get(), logs.err.get());
    ASSERT_TRUE(child) << child.error().message;
    const pid_t session = child->job.session_id();
    ASSERT_TRUE(eventually([&] { return live_session_members(session).size() == 10; }))
        << "leader, 3 children, 6 grandchildren";
    auto stopped = terminate_backend_job(*child, 4s);
    ASSERT_TRUE(stopped) << stopped.error().message;
    EXPECT_TRUE(live_session_members(session).empty());
    auto exit = try_wait_backend(*child);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->exited);
    EXPECT_EQ(exit->exit_code, 128u + SIGKILL);
    // A job whose processes already ended: confirmed at once.
    EXPECT_TRUE(terminate_backend_job(*child, 0s));
    std::filesystem::remove_all(dir);
}

TEST(JobTermination, ReleasingTheRecordEndsTheTree) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    pid_t session = 0;
    {
        auto child = spawn_backend_in_job(fake({"tree"}), logs.out.get(), logs.err.get());
        ASSERT_TRUE(child) << child.error().message;
        session = child->job.session_id();
        ASSERT_TRUE(eventually([&] { return live_session_members(session).size() == 10; }));
    }
    EXPECT_TRUE(eventually([&] { return live_session_members(session).empty(); }));
    std::filesystem::remove_all(dir);
}

TEST(JobTermination, ReportsTheExitCodeOfAnEarlyExit) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    auto child = spawn_backend_in_job(fake({"exit"}), logs.out.get(), logs.err.get());
    ASSERT_TRUE(child) << child.error().message;
    ASSERT_TRUE(eventually([&] {
        auto e = try_wait_backend(*child);
        return e && e->exited;
    }));
    auto exit = try_wait_backend(*child);
    EXPECT_EQ(exit->exit_code, 3u);
    EXPECT_EQ(try_wait_backend(*child)->exit_code, 3u) << "asking twice gives the same answer";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vexa::windows_runtime
