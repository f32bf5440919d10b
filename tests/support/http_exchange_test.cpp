// The test client against the fake peers' server: what a request carries to
// the peer, how each answer framing reads back (and a broken one fails),
// kept connections, piecewise reading with an early stop, and a silent peer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>

#include "support/http_client.hpp"
#include "support/http_peer.hpp"
#include "support/tcp_io.hpp"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// One event of 15 bytes; the streaming routes send it repeatedly, and the tests count in its size.
const std::string kPiece = "data: {\"n\":1}\n\n";

// Runs a peer with one route for each behaviour under test. Handlers run on the peer's connection
// threads, so the recorded request and the release flag are shared under mu_, and the arrival
// count is atomic.
class Exchange : public ::testing::Test {
protected:
    void SetUp() override {
        // Echoes the body and puts the first captured group in a header; index 0 of the matches
        // holds the whole path.
        peer_.post("/echo/(\\w+)", [this](const PeerRequest& req, PeerAnswer& res) {
            std::lock_guard lock(mu_);
            last_ = req;
            res.set_header("X-Match", req.matches.at(1));
            res.set_body(req.body, "text/plain");
        });
        peer_.get("/form", [this](const PeerRequest& req, PeerAnswer& res) {
            std::lock_guard lock(mu_);
            last_ = req;
            res.status = 204;
        });
        peer_.post("/form", [this](const PeerRequest& req, PeerAnswer& res) {
            std::lock_guard lock(mu_);
            last_ = req;
            res.set_body("{}", "application/json");
        });
        // Both variants write three full chunks. The cut one then returns false, which makes the
        // peer break the connection without the closing chunk.
        peer_.get("/chunked/(whole|cut)", [](const PeerRequest& req, PeerAnswer& res) {
            const bool whole = req.matches[1] == "whole";
            res.stream_chunked("text/event-stream", [whole](PieceSink& sink) {
                for (int i = 0; i < 3; ++i)
                    if (!sink.write(kPiece)) return false;
                return whole;
            });
        });
        // The announced length is three pieces, 45 bytes, in both variants; the cut one sends only
        // 30.
        peer_.get("/sized/(whole|cut)", [](const PeerRequest& req, PeerAnswer& res) {
            const bool whole = req.matches[1] == "whole";
            res.stream_sized(3 * kPiece.size(), "text/plain", [whole](PieceSink& sink) {
                for (int i = 0; i < (whole ? 3 : 2); ++i) sink.write(kPiece);
                return whole;
            });
        });
        // Holds the answer back until TearDown releases it, or for ten seconds at most, which is
        // far longer than the client's read timeout.
        peer_.get("/silent", [this](const PeerRequest&, PeerAnswer& res) {
            std::unique_lock lock(mu_);
            released_.wait_for(lock, 10s, [this] { return release_; });
            res.set_body("late", "text/plain");
        });
        peer_.on_arrival([this](const PeerRequest&) { ++arrived_; });
        ASSERT_TRUE(peer_.start());
    }
    // Frees a handler still waiting in /silent. Otherwise stopping the peer, which joins its
    // connection threads, would sit out the rest of the ten seconds.
    void TearDown() override {
        {
            std::lock_guard lock(mu_);
            release_ = true;
        }
        released_.notify_all();
    }
    // Returns a copy taken under the lock, so a test can look at it while the peer's threads go
    // on.
    PeerRequest last() {
        std::lock_guard lock(mu_);
        return last_;
    }

    HttpPeer peer_;
    std::mutex mu_;
    PeerRequest last_;
    std::condition_variable released_;
    bool release_ = false;
    std::atomic<int> arrived_{0};
};

TEST_F(Exchange, ARequestArrivesAsSentWithOnlyItsFramingAdded) {
    HttpClient client(peer_.port());
    auto r = client.post("/echo/abc?x=1", {{"Authorization", "Bearer k"}, {"X-Two", "a"}, {"x-two", "b"}}, "héllo",
                         "text/plain");
    ASSERT_TRUE(r) << failure_text(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "héllo");
    // The peer sent "X-Match"; the lookup ignores case.
    EXPECT_EQ(r->header("x-match"), "abc");
    EXPECT_EQ(r->header("content-type"), "text/plain");
    const PeerRequest seen = last();
    EXPECT_EQ(seen.target, "/echo/abc?x=1");
    EXPECT_EQ(seen.path, "/echo/abc");
    // The whole list is compared, so order, spelling and the repeated name must survive, and no
    // other header may slip in. The length is 6 because "é" takes two bytes in UTF-8.
    const HttpHeaders expected = {{"Host", "127.0.0.1:" + std::to_string(peer_.port())},
                                  {"Authorization", "Bearer k"},
                                  {"X-Two", "a"},
                                  {"x-two", "b"},
                                  {"Content-Type", "text/plain"},
                                  {"Content-Length", "6"},
                                  {"Connection", "close"}};
    EXPECT_EQ(seen.headers, expected);

    // A chunked upload that waits for "100 Continue" arrives whole.
    auto fd = tcp::connect_loopback(peer_.port(), 5s);
    ASSERT_TRUE(fd);
    const auto by = std::chrono::steady_clock::now() + 10s;
    // Only the head goes out at first. HttpClient never sends a chunked body, so this part speaks
    // over a bare socket.
    ASSERT_TRUE(tcp::send_all(fd->get(),
                              "POST /echo/c HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n"
                              "Connection: close\r\n\r\n",
                              by));
    WireReader reader([&](char* buf, std::size_t size, std::chrono::steady_clock::time_point deadline) {
        return tcp::receive_some(fd->get(), buf, size, deadline);
    });
    // The interim head must arrive before any body byte is sent; the peer writes it between
    // reading the head and reading the body.
    auto interim = reader.head(4096, 5s);
    ASSERT_TRUE(interim);
    EXPECT_EQ(*interim, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(tcp::send_all(fd->get(), chunk("ab") + chunk("cde") + std::string(kLastChunk), by));
    auto answer = reader.head(4096, 5s);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->starts_with("HTTP/1.1 200 OK\r\n")) << *answer;
    // The handler stored the request before the answer was written, so having read the answer's
    // head is enough to see it.
    EXPECT_EQ(last().body, "abcde");
}

TEST_F(Exchange, QueryAndFormFieldsAreDecoded) {
    HttpClient client(peer_.port());
    auto got = client.get("/form?b=2&a=x%20y&a=p+q&flag");
    ASSERT_TRUE(got) << failure_text(got);
    EXPECT_EQ(got->status, 204);
    EXPECT_EQ(got->body, "");
    // A multimap sorts by name and keeps equal names in the order they were added, so "x y" stays
    // before "p q". A field without "=" has an empty value.
    const std::multimap<std::string, std::string> query = {{"a", "x y"}, {"a", "p q"}, {"b", "2"}, {"flag", ""}};
    EXPECT_EQ(last().params, query);
    auto posted = client.post("/form", {}, "grant_type=refresh_token&token=a%2Bb", "application/x-www-form-urlencoded");
    ASSERT_TRUE(posted) << failure_text(posted);
    EXPECT_EQ(last().param("grant_type"), "refresh_token");
    // An escaped plus stays a plus, whereas a bare one in the query above became a blank.
    EXPECT_EQ(last().param("token"), "a+b");
    EXPECT_EQ(client.get("/nowhere")->status, 404);
    // The unrouted request counts too, because the arrival hook runs before a route is looked up.
    EXPECT_EQ(arrived_, 3);
}

TEST_F(Exchange, EachFramingReadsBackAndABrokenOneFails) {
    const std::string three = kPiece + kPiece + kPiece;
    struct Case {
        const char* target;
        bool whole;
    };
    const Case cases[] = {
        {"/chunked/whole", true},
        {"/chunked/cut", false},
        {"/sized/whole", true},
        {"/sized/cut", false},
    };
    for (const auto& c : cases) {
        HttpClient client(peer_.port(), {.read_timeout = 5s});
        auto r = client.get(c.target);
        // Has to be an ASSERT: the lines below read either the value or the error, and the wrong
        // one would not be there.
        ASSERT_EQ(static_cast<bool>(r), c.whole) << c.target << ": " << failure_text(r);
        if (c.whole) EXPECT_EQ(r->body, three) << c.target;
        else EXPECT_EQ(r.error().message, kConnectionClosed) << c.target;
    }
}

TEST_F(Exchange, PiecesArriveAsTheyComeAndTheReaderMayStop) {
    HttpClient client(peer_.port());
    std::string received;
    HttpCall call{"GET", "/chunked/whole", {}, "", "", [&](std::string_view piece) {
                      received.append(piece);
                      // False as soon as one whole piece is in: 15 bytes are not less than 15. A
                      // piece that arrives split, say 10 bytes first, keeps the reading going.
                      return received.size() < kPiece.size();
                  }};
    auto r = client.send(call);
    ASSERT_TRUE(r) << failure_text(r);
    EXPECT_TRUE(r->stopped);
    EXPECT_TRUE(r->body.empty());
    // Only the first piece is compared, since a single read may have handed over more than that.
    EXPECT_EQ(received.substr(0, kPiece.size()), kPiece);
}

TEST_F(Exchange, AKeptConnectionCarriesTheNextCall) {
    HttpClient kept(peer_.port(), {.connection = Connection::KeepAlive});
    for (int i = 0; i < 3; ++i) {
        auto r = kept.post("/echo/k", {}, std::to_string(i));
        ASSERT_TRUE(r) << failure_text(r);
        EXPECT_EQ(r->body, std::to_string(i));
        // A kept connection is the default in HTTP/1.1, so the client adds no header for it.
        EXPECT_FALSE(has_header(last().headers, "Connection"));
    }
    // After the peer ends a kept connection the client opens a new one.
    peer_.stop();
    HttpPeer next;
    next.get("/", [](const PeerRequest&, PeerAnswer& res) { res.set_body("fresh", "text/plain"); });
    ASSERT_TRUE(next.start());
    HttpClient again(next.port(), {.connection = Connection::KeepAlive});
    ASSERT_TRUE(again.get("/"));
    next.stop();
    // Stopping the peer ended the kept connection and closed its listener, so this call can
    // neither reuse the old one nor open another.
    EXPECT_FALSE(again.get("/"));
}

TEST_F(Exchange, ASilentPeerEndsTheCallAtTheReadTimeout) {
    HttpClient client(peer_.port(), {.read_timeout = 200ms});
    auto r = client.get("/silent");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, ErrorKind::TimedOut);
    EXPECT_EQ(r.error().message, kTimedOut);
    // Relies on nothing listening on port 1 of the loopback address.
    HttpClient nobody(1);
    auto refused = nobody.get("/");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, kConnectFailed);
}

}  // namespace
}  // namespace vexa::test
