/*
 * Launches a fake backend in a session of its own and checks, largely from outside through /proc,
 * what the launch, the keeper and the termination did. A typical test opens logs in a fresh
 * folder, builds a description with fake(), hands both to spawn_backend_in_job and takes the
 * session id from the returned record. Counting that session's live members shows whether the tree
 * is up and later whether it has ended. Processes start and end in their own time, so such states
 * are polled for with eventually. The environment and lookup tests at the top start no process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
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

// Each open descriptor of a process and what it points at.
std::map<int, std::string> descriptors_of(pid_t pid) {
    // With an error code the iterator is an empty range when the folder cannot be opened, so a
    // process that has ended gives an empty map, not an exception.
    std::map<int, std::string> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        // A descriptor may be closed between the listing and this read; it is then left out.
        auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec) out[std::stoi(entry.path().filename().string())] = target.string();
    }
    return out;
}

// Both ends of a pipe show the same link text, so the set holds one entry per pipe. Taken before
// and after a launch, two such sets differ by the pipes the launch added.
std::set<std::string> own_pipes() {
    std::set<std::string> out;
    for (const auto& [fd, target] : descriptors_of(::getpid()))
        if (target.starts_with("pipe:")) out.insert(target);
    return out;
}

// The other live process holding a descriptor on `target`, or 0.
pid_t other_holder_of(const std::string& target) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names in /proc are processes; the check also keeps std::stoi from
        // throwing on the others.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = std::stoi(name);
        if (pid == ::getpid()) continue;
        for (const auto& [fd, held] : descriptors_of(pid))
            if (held == target) return pid;
    }
    return 0;
}

// A killed process keeps its /proc entry until it is reaped, so a readable stat alone does not
// mean it is alive.
bool has_gone(pid_t pid) {
    ProcStat stat;
    return !read_proc_stat(pid, stat) || has_ended(stat);
}

struct Logs {
    UniqueFd out, err;
};
// Close-on-exec keeps these descriptors from surviving an exec under their own numbers; the child
// should have the logs only as 1 and 2.
Logs open_logs(const std::filesystem::path& dir) {
    return {UniqueFd(::open((dir / "out.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)),
            UniqueFd(::open((dir / "err.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600))};
}

// The first argument picks what the fake does, such as report, tree, exit or healthy.
LaunchDescription fake(std::vector<std::string> args) {
    LaunchDescription d;
    d.program = kFake;
    d.arguments = std::move(args);
    return d;
}

// Keys match without regard to case and the new spelling wins, so path replaces Path. =C:=weird
// splits at its second equals sign because the key itself starts with one, and NOEQUALS is
// dropped. Removing the absent MISSING is no error. Sorting ignores case too: a comes before B,
// where byte order would put B first.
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
    // The lengths are given because a std::string built from the bare literal would stop at the
    // NUL, and the case would test a harmless A or x.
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

// The search uses the path entry of the environment passed in, found here under a lower-case key,
// and goes on past a folder that does not exist. Without such an entry the lookup fails.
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
    // The extra descriptor was opened without O_CLOEXEC, so exec alone would pass it on. The count
    // of three below holds only if the launch itself keeps it back.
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
            // In a line such as "fd=1 /tmp/out.log" the blank is at 4, so the number is the one
            // character at 3 and the target starts at 5.
            auto sp = line.find(' ');
            fds[line.substr(3, sp - 3)] = line.substr(sp + 1);
        }
    }
    std::vector<std::string> expected_args{
        std::filesystem::canonical(kFake).string(), "report", "--bind-port", "0", "--db-path", "a \"quoted\" path\\"};
    EXPECT_EQ(args, expected_args);
    // The child sees resolved paths, so the expected folder is made canonical in case the temp
    // folder is reached through a symlink.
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

// Each description breaks a different step, and the error must name that step. A failure inside
// the forked child has to be reported back as itself, not show up as a timeout.
TEST(JobLaunch, FailuresBeforeOrAtExecLeaveNoChild) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    // A file made by ofstream has no execute permission, which is what makes execve refuse it.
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
    // The whole tree (1 + 3 + 6) must be up before it is stopped, or the test would not show that
    // grandchildren are reached.
    ASSERT_TRUE(eventually([&] { return live_session_members(session).size() == 10; }))
        << "leader, 3 children, 6 grandchildren";
    auto stopped = terminate_backend_job(*child, 4s);
    ASSERT_TRUE(stopped) << stopped.error().message;
    EXPECT_TRUE(live_session_members(session).empty());
    auto exit = try_wait_backend(*child);
    ASSERT_TRUE(exit);
    EXPECT_TRUE(exit->exited);
    // An end by signal is reported as 128 plus the signal number: SIGKILL is 9, so 137.
    EXPECT_EQ(exit->exit_code, 128u + SIGKILL);
    // A job whose processes already ended: confirmed at once.
    EXPECT_TRUE(terminate_backend_job(*child, 0s));
    std::filesystem::remove_all(dir);
}

// No terminate call is made: destroying the record at the end of the inner block has to end the
// tree by itself. The session id is copied out first because the record is gone when the members
// are counted.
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

// The keeper's id is not taken from the launch. The test finds the one pipe this process gained
// and searches the other processes for its holder. Comparing the keeper's whole descriptor map
// then catches anything inherited by mistake.
TEST(JobKeeper, HoldsOnlyTheOwnersPipeAndEndsWithTheJob) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    // Descriptors of the shell that are not close-on-exec, as a library may
    // leave them: a pipe whose reader must see its end when the shell lets go.
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0);
    UniqueFd leaked_read(leaked[0]), leaked_write(leaked[1]);
    UniqueFd leaked_file(::open("/dev/null", O_RDONLY));
    // Taken after the leaked pipe is made, so that pipe counts as old and only what the launch
    // adds remains in the difference.
    const auto pipes_before = own_pipes();
    auto child = spawn_backend_in_job(fake({"tree"}), logs.out.get(), logs.err.get());
    ASSERT_TRUE(child) << child.error().message;
    const pid_t session = child->job.session_id();

    std::vector<std::string> job_pipes;
    for (const auto& p : own_pipes())
        if (!pipes_before.count(p)) job_pipes.push_back(p);
    ASSERT_EQ(job_pipes.size(), 1u) << "the shell keeps one pipe to the keeper";
    const pid_t keeper = other_holder_of(job_pipes[0]);
    ASSERT_GT(keeper, 0);
    const std::map<int, std::string> expected{{0, job_pipes[0]}, {1, "/dev/null"}, {2, "/dev/null"}};
    EXPECT_EQ(descriptors_of(keeper), expected);
    const std::string proc = "/proc/" + std::to_string(keeper);
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe"),
              std::filesystem::canonical(*job_keeper_beside_executable()));
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/cwd"), "/");
    ProcStat stat;
    ASSERT_TRUE(read_proc_stat(keeper, stat));
    EXPECT_EQ(stat.session, keeper) << "the keeper leads a session of its own";
    EXPECT_NE(stat.ppid, ::getpid()) << "the keeper is detached";
    leaked_write.reset();
    // A read end reports POLLHUP only when no write end is open in any process. This process has
    // just closed its own, so a copy inherited by the keeper or the backend would make poll return
    // 0.
    pollfd p{leaked_read.get(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 0), 1);
    EXPECT_TRUE(p.revents & POLLHUP) << "no process but the shell held the pipe's write end";

    ASSERT_TRUE(eventually([&] { return live_session_members(session).size() == 10; }));
    child->job.reset();
    EXPECT_TRUE(eventually([&] { return live_session_members(session).empty(); }));
    // The keeper is not a child of this process, so waitpid cannot tell of its end and /proc is
    // asked.
    EXPECT_TRUE(eventually([&] { return has_gone(keeper); })) << "the keeper ends once the job has ended";
    std::filesystem::remove_all(dir);
}

// Each case asks for a further keeper on a session id, with either a program that cannot do the
// job or a session that must be refused. The caller's own session and 0 are refused even with the
// real keeper program.
TEST(JobKeeper, AKeeperThatDoesNotHoldTheJobIsAnErrorAndTheJobStaysWhole) {
    auto dir = vexa::testing::make_temp_dir();
    auto logs = open_logs(dir);
    auto child = spawn_backend_in_job(fake({"tree"}), logs.out.get(), logs.err.get());
    ASSERT_TRUE(child) << child.error().message;
    const pid_t session = child->job.session_id();
    ASSERT_TRUE(eventually([&] { return live_session_members(session).size() == 10; }));
    std::ofstream(dir / "not-executable") << "plain text";
    struct Case {
        pid_t session;
        std::string program;
        const char* message;
    };
    const Case cases[] = {
        {session, (dir / "absent").string(), "job keeper execve: No such file or directory"},
        {session, (dir / "not-executable").string(), "job keeper execve: Permission denied"},
        // A program that ends at once without answering.
        {session, SPAWNING_PARENT_PATH, "job keeper ended before it held the job"},
        {::getsid(0), *job_keeper_beside_executable(), "invalid backend job session"},
        {0, *job_keeper_beside_executable(), "invalid backend job session"},
    };
    for (const auto& c : cases) {
        auto held = start_job_keeper(c.session, c.program);
        ASSERT_FALSE(held) << c.program;
        EXPECT_EQ(held.error().message, c.message);
    }
    EXPECT_EQ(live_session_members(session).size(), 10u) << "a failed keeper start ends nobody";
    EXPECT_TRUE(terminate_backend_job(*child, 4s));
    std::filesystem::remove_all(dir);
}

// The launch runs in a separate program because the keeper is looked for beside the running
// executable. The copy lies alone in its folder, so its launch fails when it comes to start the
// keeper.
TEST(JobKeeper, ALaunchWithoutItsKeeperFailsAndLeavesNoBackend) {
    auto dir = vexa::testing::make_temp_dir();
    // The shell stand-in installed where no keeper program lies beside it.
    std::filesystem::copy_file(SPAWNING_PARENT_PATH, dir / "lone-shell");
    // The entry is passed down through the environment to what the lone shell starts, and the id
    // in it keeps parallel runs apart. It is set only in the forked child, so the scan below does
    // not find the test process itself.
    const std::string marker = "VEXA_LONE_SHELL=" + std::to_string(::getpid());
    const std::string port = std::to_string(vexa::testing::free_port());
    const std::string shell = (dir / "lone-shell").string();
    const std::string err_path = (dir / "err.txt").string();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::putenv(const_cast<char*>(marker.c_str()));
        // Standard error goes to a file so the message can be compared in full. If exec fails the
        // child leaves with 99, which cannot be mistaken for the expected 1.
        int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, 2);
        ::execl(shell.c_str(), shell.c_str(), kFake.c_str(), port.c_str(), nullptr);
        ::_exit(99);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err_path);
    std::string err((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(err, "spawn failed: job keeper execve: No such file or directory\n");
    // The backend child it had forked is gone with the failed launch.
    EXPECT_TRUE(eventually([&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
            // Entries in environ are separated by NUL, hence the delimiter below. A file that
            // cannot be opened yields no items and is passed over.
            std::ifstream env(entry.path() / "environ", std::ios::binary);
            std::string item;
            while (std::getline(env, item, '\0'))
                if (item == marker) return false;
        }
        return true;
    }));
    std::filesystem::remove_all(dir);
}

// The polling loop has already collected the status when the exit code is first compared. waitpid
// hands a status over once, so later calls have to answer from what was kept.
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
