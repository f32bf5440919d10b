// The real test shell without a display: the single-instance decision is made
// before anything graphical starts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

#include "context/identity.hpp"
#include "shell/sentinel.hpp"
#include "shell/shell_process.hpp"

namespace vexa::shell::test {
namespace {

using namespace std::chrono_literals;

TEST(ShellProcess, TheSentinelPortIsDerivedFromTheIdentifier) {
    const TestIdentity& id = test_identity();
    EXPECT_EQ(id.identifier, "com.vexa.monitor.isolated-test." + id.suffix);
    EXPECT_EQ(isolated_sentinel_port(), 45800 + context::fnv1a64(id.identifier) % 200);
    EXPECT_NE(isolated_sentinel_port(), 45777) << "never the production port";
    EXPECT_NE(isolated_sentinel_port(), context::sentinel_port_for(context::kIsolatedTestIdentifier))
        << "never the plain isolated identity's port, which shells of older builds still take";
}

TEST(ShellProcess, APortHeldByAnotherProgramMakesTheLaunchASecondInstance) {
    ShellHome home;
    auto holder = bind_sentinel(isolated_sentinel_port());
    ASSERT_TRUE(holder) << "the isolated sentinel port is busy: " << holder.error().message;

    ShellProcess second(home, "second", {"DISPLAY="});
    const auto code = second.wait(10s);
    ASSERT_TRUE(code) << "the second launch did not end";
    EXPECT_EQ(*code, 0);

    UniqueFd served(::accept4(holder->get(), nullptr, nullptr, SOCK_CLOEXEC));
    ASSERT_TRUE(served);
    // Read to the end, so the sender closes first and the port is left
    // without a TIME_WAIT on this side for the next test.
    std::string received;
    char buf[64];
    for (ssize_t n; (n = ::recv(served.get(), buf, sizeof buf, 0)) > 0;)
        received.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(received, kFocusLine);

    const auto err = lines_of(second.stderr_text());
    ASSERT_EQ(err.size(), 1u) << second.stderr_text();
    EXPECT_EQ(err[0], "[vexa-desktop] Vexa is already running; the focus was handed to the running instance.");
    EXPECT_TRUE(read_text(home.launcher_log()).empty()) << "a second launch writes no launcher log";
}

TEST(ShellProcess, AHeldPortThatNeverAcceptsStillEndsWithZero) {
    ShellHome home;
    // A listener whose accept queue is full: further connections get no
    // answer, so the hand-off runs into its connect time-out.
    UniqueFd holder(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int one = 1;
    ::setsockopt(holder.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(isolated_sentinel_port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(holder.get(), 0), 0);
    std::vector<UniqueFd> fillers;
    std::vector<pollfd> connecting;
    for (int i = 0; i < 4; ++i) {
        fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        (void)::connect(fillers.back().get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        connecting.push_back(pollfd{fillers.back().get(), POLLOUT, 0});
    }
    // The queue is full once a filler's handshake has completed (the others
    // wait for an answer to their SYN that does not come).
    ASSERT_GT(::poll(connecting.data(), connecting.size(), 10'000), 0) << "no filler was taken into the queue";

    ShellProcess second(home, "second", {"DISPLAY="});
    const auto code = second.wait(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 0);
    const auto err = lines_of(second.stderr_text());
    ASSERT_EQ(err.size(), 1u) << second.stderr_text();
    EXPECT_EQ(err[0], "[vexa-desktop] the single-instance port 127.0.0.1:" + std::to_string(isolated_sentinel_port()) +
                          " is held, but the focus hand-off failed: connect timed out");
}

TEST(ShellProcess, WithoutADisplayTheFirstInstanceFailsToBuildTheApp) {
    ShellHome home;
    ShellProcess shell(home, "shell", {"DISPLAY=", "WAYLAND_DISPLAY="});
    const auto code = shell.wait(20s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, 1);
    EXPECT_NE(shell.stderr_text().find("[vexa-desktop] error while building Vexa desktop shell: "), std::string::npos)
        << shell.stderr_text();
}

}  // namespace
}  // namespace vexa::shell::test
