// The running service under many slow and idle connections: none of them
// holds a thread, so /health and a page's poll keep answering; a head that
// never completes is cut at its deadline while idle kept-alive connections
// stay usable; and the service still stops promptly with all of them open.
// Bounds are generous: the speed figures are the benchmark's.
#include <sys/wait.h>
#include <csignal>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "service/raw_socket.hpp"
#include "service/service_client.hpp"

namespace vexa::test {
namespace {

using Clock = std::chrono::steady_clock;

TEST(ServiceConnections, HealthAndPollsAnswerWhileThousandsOfConnectionsTrickleOrIdle) {
    // 2,000 connections in all; fewer only where this process may not open them.
    const std::size_t each = std::min<std::size_t>(1000, (raise_open_file_limit() - 256) / 2);
    auto service = ServiceProcess::start();
    ASSERT_NE(service, nullptr);
    const std::uint16_t port = service->port();
    const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const auto started = Clock::now();

    std::vector<UniqueFd> slow, idle;
    for (std::size_t i = 0; i < each; ++i) {
        // A head that never ends.
        UniqueFd s = connect_loopback(port);
        ASSERT_TRUE(s) << "connection " << i;
        ASSERT_TRUE(send_all(s.get(), "GET /health HTTP/1.1\r\n" + host + "X-Slow: "));
        slow.push_back(std::move(s));
    }
    for (std::size_t i = 0; i < each; ++i) {
        // One answered request, then silence on a kept-alive connection.
        UniqueFd k = connect_loopback(port);
        ASSERT_TRUE(k) << "connection " << i;
        ASSERT_TRUE(send_all(k.get(), "GET /health HTTP/1.1\r\n" + host + "\r\n"));
        ASSERT_EQ(read_answer_status(k.get(), std::chrono::seconds(10)), 200) << "kept-alive connection " << i;
        idle.push_back(std::move(k));
    }

    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            for (auto& s : slow) ::send(s.get(), "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    const std::string probe = "GET /health HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    const std::string poll =
        "GET /settings HTTP/1.1\r\n" + host + "X-Vexa-Local-Token: " + service->token() + "\r\n\r\n";
    for (int i = 0; i < 20; ++i) {
        auto t = Clock::now();
        EXPECT_EQ(raw_exchange(port, probe).status, 200) << "probe " << i;
        // A page's poll over one of the long-idle connections.
        int fd = idle[static_cast<std::size_t>(i) * (idle.size() / 20)].get();
        ASSERT_TRUE(send_all(fd, poll));
        EXPECT_EQ(read_answer_status(fd, std::chrono::seconds(5)), 200) << "poll " << i;
        EXPECT_LT(Clock::now() - t, std::chrono::seconds(3)) << "probe and poll " << i;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    trickling = false;
    trickle.join();

    // The head deadline (10 s from the connection) cuts every trickling head.
    std::size_t cut = 0;
    auto deadline = started + std::chrono::seconds(30);
    for (auto& s : slow) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (closed_by_peer(s.get(), std::max(left, std::chrono::milliseconds(1)))) ++cut;
    }
    EXPECT_EQ(cut, slow.size());
    std::size_t still_open = 0;
    for (auto& k : idle)
        if (!closed_by_peer(k.get(), std::chrono::milliseconds(0))) ++still_open;
    EXPECT_EQ(still_open, idle.size()) << "kept-alive connections outlive a slow head's deadline";

    // Stopping closes what waits and ends promptly.
    ::kill(service->pid(), SIGTERM);
    auto status = service->wait_exit(std::chrono::seconds(5));
    ASSERT_TRUE(status.has_value()) << "the service did not stop with " << idle.size() << " connections open";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace vexa::test
