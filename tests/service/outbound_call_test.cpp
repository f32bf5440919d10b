// The service's outbound client against peers on loopback: plain answers,
// redirects handed back, the answer cap, streamed pieces and an early stop,
// a stalled peer, and certificates trusted only through the extra CA file.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "outbound/https_call.hpp"
#include "service/loopback_certificate.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;
using vexa::service::outbound::call;
using vexa::service::outbound::Request;
namespace outbound = vexa::service::outbound;

// A server on a free loopback port, stopped and joined on destruction.
template <class Server>
class Running {
public:
    template <class... Args>
    explicit Running(Args&&... args) : server(std::forward<Args>(args)...) {}
    void start() {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~Running() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string base(const char* scheme = "http") const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port);
    }
    Server server;
    int port = 0;
    std::thread thread;
};

void serve_plain(httplib::Server& s) {
    s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("X-Seen-Auth", req.get_header_value("Authorization"));
        res.set_content(req.body, "text/plain");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/echo");
    });
    s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(4096, 'x'), "text/plain");
    });
    s.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/event-stream", [](size_t, httplib::DataSink& sink) {
            for (int i = 0; i < 3; ++i) {
                std::string piece = "data: " + std::to_string(i) + "\n\n";
                sink.write(piece.data(), piece.size());
                std::this_thread::sleep_for(20ms);
            }
            sink.done();
            return true;
        });
    });
    s.Get("/stall", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
            sink.write("a", 1);
            std::this_thread::sleep_for(3s);
            sink.done();
            return true;
        });
    });
}

TEST(OutboundCall, PlainAnswersRedirectsAndCaps) {
    Running<httplib::Server> peer;
    serve_plain(peer.server);
    peer.start();

    Request post;
    post.method = "POST";
    post.url = peer.base() + "/echo";
    post.headers = {{"Authorization", "Bearer abc"}};
    post.body = R"({"x":1})";
    auto echoed = call(post);
    ASSERT_TRUE(echoed) << echoed.error().message;
    EXPECT_EQ(echoed->status, 200);
    EXPECT_EQ(echoed->body, post.body);
    EXPECT_EQ(echoed->header("x-seen-auth"), "Bearer abc");

    Request moved;
    moved.url = peer.base() + "/moved";
    auto redirect = call(moved);
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302) << "a redirect is handed back, never followed";
    EXPECT_EQ(redirect->header("location"), "/echo");

    Request big;
    big.url = peer.base() + "/big";
    big.max_answer_bytes = 1024;
    auto capped = call(big);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().message, outbound::kTooLarge);

    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "127.0.0.1:80", ""}) {
        Request r;
        r.url = url;
        auto refused = call(r);
        ASSERT_FALSE(refused) << url;
        EXPECT_EQ(refused.error().message, outbound::kBadAddress) << url;
    }

    Request closed;
    closed.url = "http://127.0.0.1:1/";
    auto unreachable = call(closed);
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().message, outbound::kUnreachable);
}

TEST(OutboundCall, StreamsPiecesStopsEarlyAndEndsAStall) {
    Running<httplib::Server> peer;
    serve_plain(peer.server);
    peer.start();

    std::string seen;
    Request stream;
    stream.url = peer.base() + "/stream";
    stream.on_chunk = [&](std::string_view piece) {
        seen.append(piece);
        return true;
    };
    auto whole = call(stream);
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(seen, "data: 0\n\ndata: 1\n\ndata: 2\n\n");
    EXPECT_TRUE(whole->body.empty());
    EXPECT_FALSE(whole->stopped);

    int pieces = 0;
    stream.on_chunk = [&](std::string_view) { return ++pieces < 1; };
    auto stopped = call(stream);
    ASSERT_TRUE(stopped) << "a stop asked for is not a failure";
    EXPECT_TRUE(stopped->stopped);
    EXPECT_EQ(pieces, 1);

    Request stall;
    stall.url = peer.base() + "/stall";
    stall.idle_timeout = 500ms;
    stall.total_timeout = 10s;
    auto ended = call(stall);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().kind, vexa::ErrorKind::TimedOut);
    EXPECT_EQ(ended.error().message, outbound::kStalled) << "the idle limit, not the total one, ended it";

    stall.idle_timeout = 0ms;
    stall.total_timeout = 400ms;
    auto late = call(stall);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message, outbound::kTimedOut);
}

TEST(OutboundCall, TrustsACertificateOnlyThroughTheExtraCaFile) {
    vexa::test::LoopbackCertificate tls;
    ASSERT_TRUE(tls.made) << "openssl could not make a test certificate";

    Running<httplib::SSLServer> peer(tls.cert.c_str(), tls.key.c_str());
    peer.server.Get("/ok",
                    [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
    peer.start();

    Request r;
    r.url = peer.base("https") + "/ok";
    {
        vexa::test::ScopedEnv no_ca("VEXA_TLS_CA_FILE", nullptr);
        auto untrusted = call(r);
        ASSERT_FALSE(untrusted);
        EXPECT_EQ(untrusted.error().message, outbound::kUntrusted);
    }
    {
        vexa::test::ScopedEnv ca("VEXA_TLS_CA_FILE", tls.cert);
        auto trusted = call(r);
        ASSERT_TRUE(trusted) << trusted.error().message;
        EXPECT_EQ(trusted->body, "fine");
    }
}

}  // namespace
