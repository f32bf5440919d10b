/*
 * Exercises the loopback channel through which a second launch asks the running instance to take
 * the focus: the matching rule, the listening socket, the sending side and the loop that serves
 * connections. The helpers get ports from the kernel instead of fixing them, so the tests do not
 * depend on a particular port being free. Most socket tests run both ends on one thread,
 * connecting and sending before they accept. The last test moves the listener to its own detached
 * thread.
 */
#include "shell/sentinel.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <thread>

#include "shell/threads.hpp"

namespace vexa::shell {
namespace {

using namespace std::chrono_literals;

std::uint16_t bound_port(int fd) {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    EXPECT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    return ntohs(addr.sin_port);
}

// A free loopback port: bound by the kernel's choice and released again.
std::uint16_t free_port() {
    auto probe = bind_sentinel(0);
    EXPECT_TRUE(probe);
    return bound_port(probe->get());
}

// Returns before anyone accepts: the kernel completes the handshake from the listen backlog, which
// lets one thread connect first and call accept4 afterwards.
UniqueFd connect_to(std::uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
}

TEST(Sentinel, FocusRequestsAreTheWholeLineAnywhereOrThePrefixAtTheStart) {
    struct Case {
        std::string bytes;
        bool focus;
    } cases[] = {
        {"VEXA_FOCUS_PRIMARY\n", true},
        {"VEXA_FOCUS", true},
        {"VEXA_FOCU", false},
        {"abcVEXA_FOCUS_PRIMARY\n", true},
        {"abcdefVEXA_FOCUS", false},
        {"VEXA_FOCUS_PRIMARY\nVEXA_FOCUS_PRIMARY\n", true},
        {"VEXA_FOCUS_PRIMARY", true},  // the prefix alone already asks
        {"vexa_focus_primary\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(message_requests_focus(c.bytes), c.focus) << c.bytes;
}

TEST(Sentinel, BindsLoopbackOnlyAndCloseOnExec) {
    auto listener = bind_sentinel(0);
    ASSERT_TRUE(listener);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(listener->get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
    EXPECT_EQ(ntohl(addr.sin_addr.s_addr), INADDR_LOOPBACK);
    // Without close-on-exec, a program started by the shell would inherit the listener and could
    // keep the port held after the shell ends.
    EXPECT_NE(::fcntl(listener->get(), F_GETFD) & FD_CLOEXEC, 0);

    EXPECT_FALSE(bind_sentinel(bound_port(listener->get()))) << "a held port cannot be bound twice";
}

TEST(Sentinel, APortLeftInTimeWaitCanBeBoundAgain) {
    const std::uint16_t port = free_port();
    {
        auto listener = bind_sentinel(port);
        ASSERT_TRUE(listener);
        UniqueFd client = connect_to(port);
        UniqueFd served(::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC));
        ASSERT_TRUE(served);
        served.reset();  // the listener's side closes first and keeps the TIME_WAIT
    }
    // Linux refuses this bind while a connection on the port is in TIME_WAIT, unless the socket
    // sets SO_REUSEADDR.
    EXPECT_TRUE(bind_sentinel(port));
}

TEST(Sentinel, HandOffDeliversTheFocusLineOrReportsWhy) {
    const std::uint16_t port = free_port();
    auto nobody = hand_off_focus(port);
    ASSERT_FALSE(nobody);
    EXPECT_NE(hand_off_report(port, nobody).find("the focus hand-off failed: connect: Connection refused"),
              std::string::npos);

    auto listener = bind_sentinel(port);
    ASSERT_TRUE(listener);
    auto sent = hand_off_focus(port);
    ASSERT_TRUE(sent) << sent.error().message;
    EXPECT_EQ(hand_off_report(port, sent).rfind("[vexa-desktop] ", 0), 0u);
    UniqueFd served(::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC));
    char buf[64];
    // MSG_WAITALL waits for 64 bytes or the end of the stream, so a result of 19 also shows that
    // the sender closed after exactly one line.
    EXPECT_EQ(::recv(served.get(), buf, sizeof buf, MSG_WAITALL), 19);
    EXPECT_EQ(std::string(buf, 19), kFocusLine);
}

// Sends `bytes` (and keeps the connection open while the listener reads)
// and answers whether the listener asked for the focus.
bool serve_one(const std::string& bytes) {
    auto listener = bind_sentinel(0);
    EXPECT_TRUE(listener);
    UniqueFd client = connect_to(bound_port(listener->get()));
    // An empty string sends nothing, which leaves a connected but silent client.
    if (!bytes.empty()) {
        EXPECT_EQ(::send(client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    UniqueFd served(::accept4(listener->get(), nullptr, nullptr, SOCK_CLOEXEC));
    return read_focus_request(served.get());
}

TEST(Sentinel, OneReadOfAtMost64BytesDecides) {
    EXPECT_TRUE(serve_one("VEXA_FOCUS_PRIMARY\n"));
    EXPECT_FALSE(serve_one("VEXA_FOC"));
    // The 64 filler bytes use up the whole read, so the focus line would only start at byte 65; in
    // the next case 45 + 19 = 64 just fits.
    EXPECT_FALSE(serve_one(std::string(64, 'x') + "VEXA_FOCUS_PRIMARY\n")) << "beyond the first 64 bytes";
    EXPECT_TRUE(serve_one(std::string(45, 'x') + "VEXA_FOCUS_PRIMARY\n")) << "ends exactly at byte 64";
}

TEST(Sentinel, ASilentConnectionIsDroppedAfterTheReadTimeout) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(serve_one(""));
    // Only a lower bound is checked, with 20 ms of tolerance, so a slow machine cannot fail it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, kSentinelReadTimeout - 20ms);
}

TEST(Sentinel, ListenerLoopFocusesOncePerConnectionAndKeepsServing) {
    auto listener = bind_sentinel(0);
    ASSERT_TRUE(listener);
    const std::uint16_t port = bound_port(listener->get());
    // Shared with the detached thread, which may outlive this test; a reference to a local counter
    // would dangle.
    auto focused = std::make_shared<std::atomic<int>>(0);
    // Holding the descriptor by shared_ptr keeps the lambda copyable; the loop then takes it over
    // by move.
    ASSERT_TRUE(
        spawn_detached_thread("test-sentinel", 0, [fd = std::make_shared<UniqueFd>(std::move(*listener)), focused] {
            instance_listener_loop(std::move(*fd), [focused] { ++*focused; });
        }));
    auto send_and_close = [&](const std::string& bytes) {
        UniqueFd client = connect_to(port);
        ASSERT_EQ(::send(client.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        ::shutdown(client.get(), SHUT_WR);
        char buf[8];
        // Blocks until the listener closes the connection, so each request is finished before the
        // next is sent and the count below needs no waiting.
        EXPECT_EQ(::recv(client.get(), buf, sizeof buf, 0), 0) << "nothing is written back";
    };
    send_and_close("VEXA_FOCUS_PRIMARY\nVEXA_FOCUS_PRIMARY\n");
    send_and_close("garbage");
    send_and_close("VEXA_FOCUS");
    // Two lines in one read count once, the garbage not at all and the bare prefix once: 1 + 0 +
    // 1.
    EXPECT_EQ(focused->load(), 2);
}

}  // namespace
}  // namespace vexa::shell
