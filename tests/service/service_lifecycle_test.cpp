// The service's life beside its owner: it ends when the owner is gone, also
// when a stream it forwards hangs, and its database keeps every committed
// write across a hard kill.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service/raw_socket.hpp"
#include "service/service_client.hpp"

namespace vexa::test {
namespace {

TEST(ServiceLifecycle, EndsSoonAfterItsOwnerIsGone) {
    pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::pause();
        ::_exit(0);
    }
    ServiceProcess::Options options;
    options.owner_pid = owner;
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->wait_exit(std::chrono::milliseconds(300))) << "ended while its owner lives";

    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    auto status = service->wait_exit(std::chrono::seconds(15));
    ASSERT_TRUE(status) << "still running after its owner died";
    EXPECT_TRUE(WIFEXITED(*status)) << service->log_text();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

// An upstream that starts a streamed answer and then goes silent, holding
// the connection open until the test ends.
class SilentUpstream {
public:
    SilentUpstream() {
        listener_ = listen_loopback(port_);
        if (!listener_) return;
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentUpstream() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t port() const { return port_; }
    bool started() const { return started_; }

private:
    void serve() {
        pollfd p{listener_.get(), POLLIN, 0};
        while (!done_ && ::poll(&p, 1, 50) <= 0) {}
        if (done_) return;
        UniqueFd conn(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        std::string head;
        char buf[4096];
        while (conn && head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(conn.get(), buf, sizeof buf, 0);
            if (n <= 0) return;
            head.append(buf, static_cast<std::size_t>(n));
        }
        send_all(conn.get(),
                 "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n"
                 "1c\r\ndata: {\"id\":\"chatcmpl-1\"}\n\n\r\n");
        started_ = true;
        while (!done_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> done_{false}, started_{false};
    std::thread thread_;
};

TEST(ServiceLifecycle, EndsItselfWhenAStopCannotFinish) {
    SilentUpstream upstream;
    ASSERT_NE(upstream.port(), 0);
    ServiceProcess::Options options;
    options.folder = make_service_folder();
    Json sources = {{"proxy_upstreams", {{"openai", "http://127.0.0.1:" + std::to_string(upstream.port()) + "/v1"}}}};
    std::ofstream(options.folder->path() + "/local-sources.json") << sources.dump();
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);

    // A streamed call through the capture proxy, left open by its caller.
    UniqueFd caller = connect_loopback(service->port());
    ASSERT_TRUE(caller);
    std::string body = R"({"model":"gpt-4o","stream":true,"messages":[{"role":"user","content":"hi"}]})";
    ASSERT_TRUE(send_all(caller.get(), "POST /proxy/openai/v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" +
                                           std::to_string(service->port()) +
                                           "\r\nAuthorization: Bearer sk-test\r\nContent-Type: application/json\r\n"
                                           "Content-Length: " +
                                           std::to_string(body.size()) + "\r\n\r\n" + body));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!upstream.started() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(upstream.started()) << service->log_text();
    // The first chunk reaching the caller shows the service is inside the relay.
    std::string relayed;
    char buf[4096];
    while (relayed.find("chatcmpl-1") == std::string::npos) {
        pollfd p{caller.get(), POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        ssize_t n = ::recv(caller.get(), buf, sizeof buf, 0);
        if (n <= 0) break;
        relayed.append(buf, static_cast<std::size_t>(n));
    }
    ASSERT_NE(relayed.find("chatcmpl-1"), std::string::npos) << service->log_text();

    ::kill(service->pid(), SIGTERM);
    auto status = service->wait_exit(std::chrono::seconds(25));
    ASSERT_TRUE(status) << "still running 25 s after its stop signal";
    EXPECT_NE(service->log_text().find("stop did not finish within 10 s"), std::string::npos) << service->log_text();
}

// An event stream reader waits for the feed's next event or heartbeat (a
// minute here): the stop ends its stream at once, so the service stops
// without the forced exit, and the reader sees its stream end.
TEST(ServiceLifecycle, AnEventStreamReaderEndsAtTheStop) {
    ServiceProcess::Options options;
    options.folder = make_service_folder();
    std::ofstream(options.folder->path() + "/local-sources.json") << Json{{"stream_heartbeat_ms", 60000}}.dump();
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);

    UniqueFd reader = connect_loopback(service->port());
    ASSERT_TRUE(reader);
    ASSERT_TRUE(send_all(reader.get(), "GET /stream/terminal?mode=live&vexa_token=" + service->token() +
                                           " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service->port()) +
                                           "\r\n\r\n"));
    // Read the stream until `until` arrives or it ends; false when it ended first.
    std::string seen;
    auto read_until = [&](std::string_view until) {
        char buf[4096];
        while (seen.find(until) == std::string::npos) {
            pollfd p{reader.get(), POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return false;
            ssize_t n = ::recv(reader.get(), buf, sizeof buf, 0);
            if (n <= 0) return false;
            seen.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    };
    ASSERT_TRUE(read_until(": connected")) << seen;

    ::kill(service->pid(), SIGTERM);
    auto status = service->wait_exit(std::chrono::seconds(25));
    ASSERT_TRUE(status) << "still running 25 s after its stop signal";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(service->log_text().find("stop did not finish"), std::string::npos) << service->log_text();
    EXPECT_NE(service->log_text().find("stopped"), std::string::npos) << service->log_text();
    // The stream has ended: its last chunk or the connection's close, not a
    // reader left waiting (a stop may close the socket before the last chunk).
    char buf[4096];
    bool ended = false;
    while (!ended) {
        pollfd p{reader.get(), POLLIN, 0};
        if (::poll(&p, 1, 20000) <= 0) break;
        ssize_t n = ::recv(reader.get(), buf, sizeof buf, 0);
        if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
        ended = n <= 0 || seen.ends_with("\r\n0\r\n\r\n");
    }
    EXPECT_TRUE(ended) << seen;
}

TEST(ServiceLifecycle, CommittedWritesSurviveAHardKillMidWrite) {
    ServiceProcess::Options options;
    options.folder = make_service_folder();
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);

    // Several writers keep saving while the process is killed; each write
    // adds its own entry, and every write answered 200 was committed and
    // must be found after a restart.
    std::mutex mu;
    std::vector<long> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<long> next{0};
    auto writer = [&] {
        while (!stop) {
            long n = next++;
            HttpAnswer a = service->post("/settings", {{"model_killswitches", {{"write-" + std::to_string(n), true}}}});
            if (a.status != 200) return;
            std::lock_guard lock(mu);
            acknowledged.push_back(n);
        }
    };
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) writers.emplace_back(writer);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool enough = false;
    while (!enough && std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard lock(mu);
            enough = acknowledged.size() >= 150;
        }
        if (!enough) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(enough) << "the writers stopped before 150 acknowledged saves";
    service->kill_hard();
    ASSERT_TRUE(service->wait_exit(std::chrono::seconds(10)));
    stop = true;
    for (auto& t : writers) t.join();

    service.reset();
    ServiceProcess::Options again;
    again.folder = options.folder;
    auto restarted = ServiceProcess::start(again);
    ASSERT_NE(restarted, nullptr);
    Json flags = restarted->get("/settings").json()["model_killswitches"];
    ASSERT_TRUE(flags.is_object());
    for (long n : acknowledged) EXPECT_TRUE(flags.contains("write-" + std::to_string(n))) << "lost write " << n;
}

}  // namespace
}  // namespace vexa::test
