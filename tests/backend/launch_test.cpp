/*
 * Runs the whole backend launch against sidecar copies in a temporary bundle and checks what the
 * child receives, how failures are retried and worded, and what is left behind afterwards. Most
 * tests place a sidecar, choose its behaviour through FAKE_SIDECAR_MODE and call
 * launch_backend_and_wait_healthy, which yields either an outcome or an error. A successful launch
 * leaves its process in state_, and tests that stop it themselves take it out first. The port
 * choice is also tested alone, with a held socket. The quitting test has to stay last because its
 * flag affects every later launch in the process.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "app_state/process_flags.hpp"
#include "backend/backend_ownership.hpp"
#include "backend/doctor.hpp"
#include "backend/launch_fixture.hpp"
#include "backend/spawn_contract.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::backend {
namespace {

using namespace std::chrono_literals;
using vexa::testing::LaunchFixture;

// Points into the given result, so the result must be kept in a variable while the pointer is
// used. It is null when the launch failed.
const BackendLaunchOutcome* outcome_of(const BackendLaunchResult& r) { return std::get_if<BackendLaunchOutcome>(&r); }
std::string error_of(const BackendLaunchResult& r) {
    auto* e = std::get_if<BackendLaunchError>(&r);
    return e ? e->message : "";
}

class Launch : public LaunchFixture {};

// In report mode the sidecar writes down what it was given before it serves, so the test reads the
// launch contract from the child's side. The two variables set below check that an admin key is
// dropped and that a differently cased name is replaced.
TEST_F(Launch, HealthyBackendIsOwnedAndGetsTheContract) {
    place("binaries/vexa-backend");
    ::setenv("FAKE_SIDECAR_MODE", "report", 1);
    ::setenv("VEXA_OPENAI_ADMIN_KEY", "secret", 1);
    ::setenv("vexa_desktop_mode", "0", 1);
    std::filesystem::create_directories(data_ / "runtime");
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the launch moves the log aside.
    std::ofstream(data_ / "runtime" / "backend.stdout.log") << "previous run";
    auto result = launch_backend_and_wait_healthy(config());
    ::unsetenv("VEXA_OPENAI_ADMIN_KEY");
    ::unsetenv("vexa_desktop_mode");
    auto* ok = outcome_of(result);
    ASSERT_NE(ok, nullptr) << error_of(result);
    EXPECT_EQ(ok->layout, SidecarLayout::OneFile);
    EXPECT_EQ(ok->runtime_dir, data_ / "runtime");
    EXPECT_TRUE(logged("Resolved packaged backend sidecar (OneFile): " + (bundle_ / "binaries/vexa-backend").string()));
    EXPECT_TRUE(logged("isolated identity com.vexa.monitor.isolated-test selected ephemeral backend port " +
                       std::to_string(ok->port)));
    EXPECT_TRUE(logged("Backend spawned (pid " + std::to_string(ok->pid) + ", port " + std::to_string(ok->port) +
                       "); waiting for /health off the UI thread."));

    // The previous non-empty log moved aside, a fresh one in its place.
    std::ifstream prev(data_ / "runtime" / "backend.stdout.prev.log");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string prev_text((std::istreambuf_iterator<char>(prev)), {});
    EXPECT_EQ(prev_text, "previous run");

    // The report is renamed into place before the sidecar listens, so it is complete once the
    // launch has returned healthy.
    std::ifstream in(data_ / "runtime" / "report.txt");
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::map<std::string, std::string> fds;
    std::string cwd, line;
    while (std::getline(in, line)) {
        if (line.starts_with("arg=")) args.push_back(line.substr(4));
        if (line.starts_with("cwd=")) cwd = line.substr(4);
        if (line.starts_with("env=")) {
            // The search starts after the "env=" prefix and stops at the first equals sign, so
            // values may contain more of them: "env=A=b=c" gives name A and value b=c.
            auto eq = line.find('=', 4);
            env[line.substr(4, eq - 4)] = line.substr(eq + 1);
        }
        // Splits at the first space only, so a target path containing spaces survives: "fd=1 /x y"
        // gives key 1 and "/x y".
        if (line.starts_with("fd=")) fds[line.substr(3, line.find(' ') - 3)] = line.substr(line.find(' ') + 1);
    }
    // The order is part of the contract. The program path is expected with links resolved, the
    // database path as it was configured.
    std::vector<std::string> expected_args{std::filesystem::canonical(bundle_ / "binaries/vexa-backend").string(),
                                           "--bind-host",
                                           "127.0.0.1",
                                           "--bind-port",
                                           std::to_string(ok->port),
                                           "--db-path",
                                           (data_ / "vexa.db").string()};
    EXPECT_EQ(args, expected_args);
    EXPECT_EQ(cwd, std::filesystem::canonical(data_ / "runtime").string());
    EXPECT_EQ(env["VEXA_DESKTOP_MODE"], "1");
    EXPECT_EQ(env.count("vexa_desktop_mode"), 0u) << "replaced ignoring case, not duplicated";
    EXPECT_EQ(env["VEXA_RUNTIME_DIR"], (data_ / "runtime").string());
    EXPECT_EQ(env["VEXA_LOCAL_TOKEN"], std::string(64, 'a'));
    EXPECT_EQ(env["VEXA_OWNER_PID"], std::to_string(::getpid()));
    EXPECT_EQ(env["VEXA_AGENT_INBOX"], (data_ / "agent-inbox").string());
    EXPECT_EQ(env["VEXA_AGENT_DB"], (data_ / "agent_activity.db").string());
    EXPECT_EQ(env["VEXA_NOTIFICATION_KEYCHAIN_SERVICE"],
              notification_keychain_service("com.vexa.monitor.isolated-test"));
    EXPECT_EQ(env["VEXA_ISOLATED_TEST_IDENTITY"], "1");
    EXPECT_EQ(env.count("VEXA_OPENAI_ADMIN_KEY"), 0u) << "admin keys never reach a test identity's backend";
    // Exactly the three standard streams: any other descriptor inherited from the test process
    // would show up here. The sidecar leaves out the one it uses for listing.
    ASSERT_EQ(fds.size(), 3u);
    EXPECT_EQ(fds["0"], "/dev/null");
    EXPECT_EQ(fds["1"], (std::filesystem::canonical(data_ / "runtime") / "backend.stdout.log").string());
    EXPECT_EQ(fds["2"], (std::filesystem::canonical(data_ / "runtime") / "backend.stderr.log").string());

    // The record stays stored for the exit handling.
    std::lock_guard lock(state_.mutex);
    ASSERT_TRUE(state_.process.has_value());
    EXPECT_EQ(state_.process->pid, ok->pid);
}

TEST_F(Launch, EveryMisbehaviourIsRetriedThreeTimesWithTheExactFinalMessage) {
    place("vexa-backend");
    struct Case {
        const char* mode;
        const char* pattern;  // the final text, {port} and {log} filled by regex
    };
    // The "within 1 seconds" texts come from the 1s limit passed to config() below. The exit case
    // ends on the child's status instead, 3 being the sidecar's default exit code.
    const Case cases[] = {
        {"exit", "Vexa backend exited before becoming healthy on 127\\.0\\.0\\.1:\\d+ \\(status: exit code: 3\\)\\."},
        {"never-listen", "Vexa backend did not report healthy on 127\\.0\\.0\\.1:\\d+ within 1 seconds\\."},
        {"status-503", "Vexa backend did not report healthy on 127\\.0\\.0\\.1:\\d+ within 1 seconds\\."},
        {"wrong-owner", "Vexa backend did not report healthy on 127\\.0\\.0\\.1:\\d+ within 1 seconds\\."},
        {"trickle", "Vexa backend did not report healthy on 127\\.0\\.0\\.1:\\d+ within 1 seconds\\."},
    };
    for (const auto& c : cases) {
        ::setenv("FAKE_SIDECAR_MODE", c.mode, 1);
        {
            // Emptied for each mode, so the attempt lines found later belong to this launch. The
            // block releases the lock before the launch, whose log lines need it.
            std::lock_guard lock(log_mutex_);
            log_.clear();
        }
        auto result = launch_backend_and_wait_healthy(config(1s));
        auto* e = std::get_if<BackendLaunchError>(&result);
        ASSERT_NE(e, nullptr) << c.mode;
        // The process did start each time; only its health failed, so this is not a spawn error.
        EXPECT_FALSE(e->spawn_error);
        const std::string log_path = (data_ / "runtime" / "backend.stderr.log").string();
        // Dots in the path are escaped to match only dots. Each pattern already ends in a full
        // stop and another follows it here, so the message is expected to have two in a row before
        // "See".
        std::regex expected("Backend start attempt 3/3 failed: " + std::string(c.pattern) + "\\. See " +
                            std::regex_replace(log_path, std::regex("[.]"), "\\.") + " for backend logs\\.");
        EXPECT_TRUE(std::regex_match(e->message, expected)) << c.mode << ": " << e->message;
        for (int attempt = 1; attempt <= 3; ++attempt)
            EXPECT_TRUE(logged("Backend attempt " + std::to_string(attempt) + " process tree stopped and reaped"))
                << c.mode;
        std::lock_guard lock(state_.mutex);
        EXPECT_FALSE(state_.process.has_value()) << "each attempt's tree is taken out and stopped";
        EXPECT_TRUE(retiring_backend_pids().empty());
    }
}

// In this mode the leader only sleeps and its forked child answers /health. The child inherits
// VEXA_OWNER_PID, so its answer names the right owner and the launch accepts it.
TEST_F(Launch, AChildOfTheBackendMayServeAndATreeIsStoppedAfterAFailedAttempt) {
    place("vexa-backend");
    ::setenv("FAKE_SIDECAR_MODE", "child-listen", 1);
    auto served = launch_backend_and_wait_healthy(config());
    ASSERT_NE(outcome_of(served), nullptr) << error_of(served);
    auto taken = take_backend_process(state_);
    ASSERT_TRUE(taken);
    // Read before the record is moved into the stop call. The session then shows whether the
    // serving child is gone too, not just the leader.
    const pid_t session = taken->job.session_id();
    stop_backend_process_tree(std::move(*taken));
    EXPECT_TRUE(vexa::testing::live_session_members(session).empty());
}

// Nothing is placed, so the bundle is empty. The message lists the candidates in the order shown
// and lacks the "attempt 3/3" prefix that a retried launch carries.
TEST_F(Launch, NoSidecarListsEverySearchedPathAndIsNotRetried) {
    auto result = launch_backend_and_wait_healthy(config());
    auto* e = std::get_if<BackendLaunchError>(&result);
    ASSERT_NE(e, nullptr);
    const std::string b = bundle_.string();
    EXPECT_EQ(e->message, "Packaged backend sidecar not found. Checked: " + b + "/vexa-backend-onedir/vexa-backend; " +
                              b + "/vexa-backend; " + b + "/vexa-backend-x86_64-unknown-linux-gnu; " + b +
                              "/binaries/vexa-backend; " + b + "/binaries/vexa-backend-x86_64-unknown-linux-gnu");
    EXPECT_FALSE(logged("Backend spawned"));
}

TEST_F(Launch, TheRealBackendBecomesHealthyAndIsProvenOurs) {
    place("binaries/vexa-backend", REAL_BACKEND_PATH);
    auto result = launch_backend_and_wait_healthy(config());
    auto* ok = outcome_of(result);
    ASSERT_NE(ok, nullptr) << error_of(result);
    auto health = probe_backend_health(ok->port);
    ASSERT_TRUE(health.has_value());
    EXPECT_EQ((*health)["instance"]["owner_pid"], ::getpid());
    EXPECT_TRUE(backend_still_owns_port(ok->port, state_));
    // Any port but the backend's own will do. The highest port steps down instead, since 65535 + 1
    // would be cut to 0 by the cast.
    EXPECT_FALSE(backend_still_owns_port(static_cast<std::uint16_t>(ok->port == 65535 ? 65534 : ok->port + 1), state_))
        << "a port the backend does not listen on";
    auto taken = take_backend_process(state_);
    // Ownership follows the record: the process has not been stopped yet, but taking it out of
    // state_ is enough to end the claim.
    EXPECT_FALSE(backend_still_owns_port(ok->port, state_)) << "no backend recorded any more";
    ASSERT_TRUE(taken);
    const pid_t session = taken->job.session_id();
    stop_backend_process_tree(std::move(*taken));
    EXPECT_FALSE(app_state::is_set(app_state::BACKEND_CLEANUP_UNCONFIRMED));
    EXPECT_TRUE(vexa::testing::live_session_members(session).empty());
}

TEST_F(Launch, TheProductionPortChoiceLooksForTheHolderOnlyWhileThePortIsHeld) {
    UniqueFd holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding with port 0 lets the kernel pick a free one, which getsockname then reads back as
    // the preferred port.
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(holder.get(), 1), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(holder.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const std::uint16_t preferred = ntohs(addr.sin_port);

    int scans = 0;
    // The callback stands in for the search for the port's holder, and scans counts how often it
    // is asked for.
    const auto held = choose_backend_port("com.vexa.monitor", preferred, [&] { ++scans; });
    ASSERT_TRUE(held) << held.error().message;
    EXPECT_NE(*held, preferred);
    EXPECT_EQ(scans, 1);
    EXPECT_TRUE(logged("WARNING: port " + std::to_string(preferred) + " is already in use"));

    // Closing the socket frees the port, so the same call now returns the preferred one and the
    // count stays at 1.
    holder.reset();
    const auto free_port = choose_backend_port("com.vexa.monitor", preferred, [&] { ++scans; });
    ASSERT_TRUE(free_port) << free_port.error().message;
    EXPECT_EQ(*free_port, preferred);
    EXPECT_EQ(scans, 1) << "a free port is not looked into";

    EXPECT_TRUE(choose_backend_port("com.vexa.monitor.isolated-test", preferred, [&] { ++scans; }));
    EXPECT_EQ(scans, 1) << "the isolated identity never looks";
}

TEST_F(Launch, QuittingCancelsBeforeAnythingStarts) {
    // Run last in this file: the flag is never cleared.
    place("vexa-backend");
    app_state::raise_flag(app_state::APP_QUITTING);
    auto result = launch_backend_and_wait_healthy(config());
    auto* e = std::get_if<BackendLaunchError>(&result);
    ASSERT_NE(e, nullptr);
    // The sidecar is in place, yet no layout is reported, and the message has no attempt prefix:
    // the launch was cancelled, not tried and failed.
    EXPECT_TRUE(e->spawn_error && e->cancelled && !e->layout);
    EXPECT_EQ(e->message, "Vexa is quitting; backend launch abandoned.");
}

}  // namespace
}  // namespace vexa::backend
