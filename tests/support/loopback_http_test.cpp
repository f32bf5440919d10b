// The one loopback HTTP client: what it sends, how it reads an answer, and
// the failures it names, against a scripted peer on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <thread>

#include "support/loopback_http.hpp"
#include "support/unique_fd.hpp"

namespace vexa {
namespace {

using std::chrono::milliseconds;

// Accepts one connection, reads the request head, then sends each piece of
// its answer after a pause and closes.
class ScriptedPeer {
public:
    // The pause comes before the bytes are sent; a piece given only its bytes goes out at once.
    struct Piece {
        std::string bytes;
        milliseconds pause{0};
    };
    // Binds port 0, so the kernel picks a free port that getsockname() then reports. The socket is
    // already listening when the constructor returns, so a client may connect before the thread
    // reaches accept4().
    explicit ScriptedPeer(std::vector<Piece> answer) : answer_(std::move(answer)) {
        listener_ = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener_.get(), 1) != 0 ||
            ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("loopback listener");
        port_ = ntohs(addr.sin_port);
        // Started last, because serve() uses the listener at once.
        thread_ = std::thread([this] { serve(); });
    }
    // The flag is set before the shutdown: the shutdown wakes a serve() still waiting in poll(),
    // which must then find stop_ true and leave. Joining here keeps the members alive for as long
    // as the thread uses them.
    ~ScriptedPeer() {
        stop_ = true;
        ::shutdown(listener_.get(), SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t port() const { return port_; }
    // What arrived, once the peer has answered and closed.
    const std::string& received() {
        // The join puts the thread's last write before this read, so received_ needs no lock. A
        // later call finds nothing left to join.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    void serve() {
        pollfd p{listener_.get(), POLLIN, 0};
        // Each wait is bounded at five seconds, so a client that does not connect or falls silent
        // cannot hang the test run.
        if (::poll(&p, 1, 5000) <= 0 || stop_) return;
        UniqueFd conn(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!conn) return;
        char buf[4096];
        // The request head may arrive in several reads, so bytes are gathered until the blank line
        // shows up.
        while (received_.find("\r\n\r\n") == std::string::npos) {
            pollfd q{conn.get(), POLLIN, 0};
            if (::poll(&q, 1, 5000) <= 0) return;
            const ssize_t n = ::recv(conn.get(), buf, sizeof buf, 0);
            if (n <= 0) return;
            received_.append(buf, static_cast<std::size_t>(n));
        }
        for (const Piece& piece : answer_) {
            std::this_thread::sleep_for(piece.pause);
            // Without MSG_NOSIGNAL, a client that hung up early would raise SIGPIPE and kill the
            // test process instead of ending this thread.
            if (::send(conn.get(), piece.bytes.data(), piece.bytes.size(), MSG_NOSIGNAL) < 0) return;
        }
    }

    std::vector<Piece> answer_;
    UniqueFd listener_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::string received_;
    std::thread thread_;
};

constexpr LoopbackDeadlines kDeadlines{milliseconds(500), milliseconds(500), milliseconds(400)};
constexpr std::string_view kRequest = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

LoopbackRequest request_to(std::uint16_t port, std::size_t limit = 1024, LongAnswer long_answer = LongAnswer::Refuse) {
    return {port, kRequest, kDeadlines, limit, long_answer, {}};
}

// Yields a port that was free a moment ago, so a connect finds no listener and is refused. No
// client comes to this peer; its destructor wakes the thread, which saves waiting out the
// five-second poll.
std::uint16_t unused_port() {
    ScriptedPeer gone({});
    return gone.port();  // closed again when the peer goes
}

TEST(LoopbackHttp, SendsTheRequestAndReadsUntilThePeerCloses) {
    // The pieces split the head's blank line, with 20 ms between them, so a client that took its
    // first read for the whole answer would fail here.
    ScriptedPeer peer({{"HTTP/1.1 200 OK\r\n"}, {"\r\n{}", milliseconds(20)}});
    auto answer = loopback_http_exchange(request_to(peer.port()));
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(*answer, "HTTP/1.1 200 OK\r\n\r\n{}");
    EXPECT_EQ(peer.received(), kRequest);
}

TEST(LoopbackHttp, ALongAnswerIsRefusedOrCut) {
    // 3000 bytes against a limit of 1024: Refuse turns them into an error, Cut returns exactly the
    // first 1024. Each case needs its own peer, since one serves a single connection.
    const std::string long_answer(3000, 'x');
    {
        ScriptedPeer peer({{long_answer}});
        auto answer = loopback_http_exchange(request_to(peer.port(), 1024, LongAnswer::Refuse));
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().message, "answer is too long");
    }
    {
        ScriptedPeer peer({{long_answer}});
        auto answer = loopback_http_exchange(request_to(peer.port(), 1024, LongAnswer::Cut));
        ASSERT_TRUE(answer) << answer.error().message;
        EXPECT_EQ(*answer, std::string(1024, 'x'));
    }
}

TEST(LoopbackHttp, NamesItsFailures) {
    auto refused = loopback_http_exchange(request_to(unused_port()));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "connect: Connection refused");

    // A peer that trickles its answer cannot stretch the one read deadline.
    ScriptedPeer trickle({{"H"}, {"T", milliseconds(250)}, {"T", milliseconds(250)}, {"P", milliseconds(250)}});
    // The pieces leave at about 0, 250, 500 and 750 ms. Each gap is shorter than every value in
    // kDeadlines, but their sum is longer, so a deadline renewed at each read would let this
    // answer through.
    auto slow = loopback_http_exchange(request_to(trickle.port()));
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error().kind, ErrorKind::TimedOut);
    EXPECT_EQ(slow.error().message, "recv: Connection timed out");
}

TEST(LoopbackHttp, SendsNothingWhenTheLastCheckRefuses) {
    ScriptedPeer peer({{"HTTP/1.1 200 OK\r\n\r\n"}});
    LoopbackRequest request = request_to(peer.port());
    // The check's own error must come back unchanged, in place of the answer the peer had ready.
    request.before_send = [] { return Result<void>(fail(ErrorKind::Other, "the peer changed")); };
    auto answer = loopback_http_exchange(request);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().message, "the peer changed");
}

}  // namespace
}  // namespace vexa
