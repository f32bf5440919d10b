// The service's outbound client against peers on loopback: plain answers,
// redirects handed back, the answer cap, streamed pieces and an early stop,
// a stalled peer, and certificates trusted only through the extra CA file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <atomic>

#include "outbound/curl_handles.hpp"
#include "outbound/https_call.hpp"
#include "outbound/own_listener.hpp"
#include "proxy/upstream_call.hpp"
#include "service/loopback_certificate.hpp"
#include "support/http_peer.hpp"
#include "support/scoped_env.hpp"

namespace {

using namespace std::chrono_literals;
using vexa::service::outbound::call;
using vexa::service::outbound::Request;
namespace outbound = vexa::service::outbound;

// The service these calls are made for listens on a port none of them uses.
const outbound::OwnListener kNotOurs{"127.0.0.1", 9};

using vexa::test::HttpPeer;
using vexa::test::PeerAnswer;
using vexa::test::PeerRequest;
using vexa::test::PieceSink;

// Registers the routes shared by the first two tests. The /stall handler keeps a reference to the
// peer, so the peer must outlive its own handlers.
void serve_plain(HttpPeer& s) {
    s.post("/echo", [](const PeerRequest& req, PeerAnswer& res) {
        res.set_header("X-Seen-Auth", req.header("Authorization"));
        res.set_body(req.body, "text/plain");
    });
    // A client that followed the redirect would report the second answer's status in place of 302.
    s.get("/moved", [](const PeerRequest&, PeerAnswer& res) {
        res.status = 302;
        res.set_header("Location", "/echo");
    });
    s.get("/big", [](const PeerRequest&, PeerAnswer& res) { res.set_body(std::string(4096, 'x'), "text/plain"); });
    s.get("/stream", [](const PeerRequest&, PeerAnswer& res) {
        // The pause after each write makes it likely that the events reach the client as separate
        // pieces.
        res.stream_chunked("text/event-stream", [](PieceSink& sink) {
            for (int i = 0; i < 3; ++i) {
                sink.write("data: " + std::to_string(i) + "\n\n");
                std::this_thread::sleep_for(20ms);
            }
            return true;
        });
    });
    // Sends one byte and then goes quiet, so the client has a started answer that does not finish.
    // The 3 s hold outlasts both the 500 ms idle limit and the 400 ms total limit used against it.
    s.get("/stall", [&s](const PeerRequest&, PeerAnswer& res) {
        res.stream_chunked("text/plain", [&s](PieceSink& sink) {
            sink.write("a");
            s.hold_until_stopping(3s);
            return true;
        });
    });
}

TEST(OutboundCall, PlainAnswersRedirectsAndCaps) {
    HttpPeer peer;
    serve_plain(peer);
    ASSERT_TRUE(peer.start());

    Request post;
    post.method = "POST";
    post.url = peer.base() + "/echo";
    post.headers = {{"Authorization", "Bearer abc"}};
    post.body = R"({"x":1})";
    auto echoed = call(post, kNotOurs);
    ASSERT_TRUE(echoed) << echoed.error().message;
    EXPECT_EQ(echoed->status, 200);
    EXPECT_EQ(echoed->body, post.body);
    // The peer sent "X-Seen-Auth", so this also shows that header lookup ignores case.
    EXPECT_EQ(echoed->header("x-seen-auth"), "Bearer abc");

    Request moved;
    moved.url = peer.base() + "/moved";
    auto redirect = call(moved, kNotOurs);
    ASSERT_TRUE(redirect);
    EXPECT_EQ(redirect->status, 302) << "a redirect is handed back, never followed";
    EXPECT_EQ(redirect->header("location"), "/echo");

    Request big;
    big.url = peer.base() + "/big";
    // The 4096-byte answer passes the cap of 1024, and the whole call fails; the caller does not
    // get a cut-off body that looks complete.
    big.max_answer_bytes = 1024;
    auto capped = call(big, kNotOurs);
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().message, outbound::kTooLarge);

    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "127.0.0.1:80", ""}) {
        Request r;
        r.url = url;
        auto refused = call(r, kNotOurs);
        ASSERT_FALSE(refused) << url;
        EXPECT_EQ(refused.error().message, outbound::kBadAddress) << url;
    }

    // The address is well formed but nothing is expected to listen on port 1, so the failure must
    // be kUnreachable and not kBadAddress.
    Request closed;
    closed.url = "http://127.0.0.1:1/";
    auto unreachable = call(closed, kNotOurs);
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().message, outbound::kUnreachable);
}

TEST(OutboundCall, StreamsPiecesStopsEarlyAndEndsAStall) {
    HttpPeer peer;
    serve_plain(peer);
    ASSERT_TRUE(peer.start());

    std::string seen;
    Request stream;
    stream.url = peer.base() + "/stream";
    // Piece boundaries depend on the network, so the pieces are joined and only the total is
    // compared.
    stream.on_chunk = [&](std::string_view piece) {
        seen.append(piece);
        return true;
    };
    auto whole = call(stream, kNotOurs);
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(seen, "data: 0\n\ndata: 1\n\ndata: 2\n\n");
    // With on_chunk set, the bytes go to the callback alone and body stays empty.
    EXPECT_TRUE(whole->body.empty());
    EXPECT_FALSE(whole->stopped);

    int pieces = 0;
    // ++pieces < 1 is already false for the first piece, so the callback asks to stop at once. The
    // count of 1 below shows that it is not called again after that.
    stream.on_chunk = [&](std::string_view) { return ++pieces < 1; };
    auto stopped = call(stream, kNotOurs);
    ASSERT_TRUE(stopped) << "a stop asked for is not a failure";
    EXPECT_TRUE(stopped->stopped);
    EXPECT_EQ(pieces, 1);

    Request stall;
    stall.url = peer.base() + "/stall";
    // The idle limit is the only one that can fire: the peer lets go after 3 s, well before the 10
    // s total.
    stall.idle_timeout = 500ms;
    stall.total_timeout = 10s;
    auto ended = call(stall, kNotOurs);
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().kind, vexa::ErrorKind::TimedOut);
    EXPECT_EQ(ended.error().message, outbound::kStalled) << "the idle limit, not the total one, ended it";

    // An idle limit of 0 turns that check off instead of stalling at once, so the same silent peer
    // now runs into the 400 ms total limit and gives the other message.
    stall.idle_timeout = 0ms;
    stall.total_timeout = 400ms;
    auto late = call(stall, kNotOurs);
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error().message, outbound::kTimedOut);
}

TEST(OutboundCall, TrustsACertificateOnlyThroughTheExtraCaFile) {
    vexa::test::LoopbackCertificate tls;
    // Without a certificate the untrusted half could fail for the wrong reason, so the test stops
    // here.
    ASSERT_TRUE(tls.made) << "openssl could not make a test certificate";

    HttpPeer peer(vexa::test::TlsFiles{tls.cert, tls.key});
    peer.get("/ok", [](const PeerRequest&, PeerAnswer& res) { res.set_body("fine", "text/plain"); });
    ASSERT_TRUE(peer.start());

    Request r;
    r.url = peer.base() + "/ok";
    {
        // The variable is unset for this block, so a value from the surrounding environment cannot
        // make the certificate trusted.
        vexa::test::ScopedEnv no_ca("VEXA_TLS_CA_FILE", nullptr);
        auto untrusted = call(r, kNotOurs);
        ASSERT_FALSE(untrusted);
        EXPECT_EQ(untrusted.error().message, outbound::kUntrusted);
    }
    {
        // The same request in the same process now succeeds, so the variable has to be read for
        // each call. A value remembered from the first call would leave this one untrusted.
        vexa::test::ScopedEnv ca("VEXA_TLS_CA_FILE", tls.cert);
        auto trusted = call(r, kNotOurs);
        ASSERT_TRUE(trusted) << trusted.error().message;
        EXPECT_EQ(trusted->body, "fine");
    }
}

TEST(OwnListener, EveryLocalSpellingOfTheListenersPortIsItsOwn) {
    const outbound::OwnListener own{"127.0.0.1", 4317};
    struct Case {
        const char* url;
        bool own;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4317/proxy/openai/v1", true},
        {"https://127.0.0.1:4317", true},
        {"http://localhost:4317/", true},
        {"http://LocalHost.:4317/", true},
        {"http://api.localhost:4317/", true},
        {"http://[::1]:4317/", true},
        {"http://[::]:4317/", true},
        {"http://0.0.0.0:4317/", true},
        {"http://127.1:4317/", true},
        {"http://2130706433:4317/", true},
        {"http://0x7f000001:4317/", true},
        {"http://127.44.0.9:4317/", true},
        {"http://[::ffff:127.0.0.1]:4317/", true},
        {"http://127.0.0.1:4318/", false},
        {"http://127.0.0.1/", false},
        {"http://10.0.0.1:4317/", false},
        {"http://127.0.0.1.example.com:4317/", false},
        {"https://ntfy.sh", false},
        {"not a url", false},
    };
    for (const auto& c : cases) EXPECT_EQ(outbound::url_names_own_listener(c.url, own), c.own) << c.url;
    // Port 80 or 443 is the listener's when a URL names no port.
    EXPECT_TRUE(outbound::url_names_own_listener("http://localhost/", {"127.0.0.1", 80}));
    EXPECT_TRUE(outbound::url_names_own_listener("https://[::1]/", {"127.0.0.1", 443}));
    // Takes a host and port that are not part of a URL. Both must match: the right port on another
    // host is not the listener.
    EXPECT_TRUE(outbound::names_own_listener("127.0.0.1", 4317, own));
    EXPECT_FALSE(outbound::names_own_listener("mail.example.com", 4317, own));
}

TEST(OwnListener, NoConnectionToTheListenerIsOpenedWhateverTheNameResolvesTo) {
    HttpPeer peer;
    // Atomic because the peer answers on another thread while this one waits in the call.
    std::atomic<int> arrived{0};
    peer.get("/x", [&](const PeerRequest&, PeerAnswer& res) {
        ++arrived;
        res.set_body("x", "text/plain");
    });
    ASSERT_TRUE(peer.start());
    // The listener is a live peer, so a connection would succeed if nothing stopped it; a refusal
    // can then only come from the check.
    const outbound::OwnListener own{"127.0.0.1", peer.port()};

    // By its text, before anything resolves.
    Request direct;
    direct.url = peer.base() + "/x";
    auto refused = call(direct, own);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, outbound::kOwnListener);

    // A name that resolves to loopback only at send time (as a name under
    // the caller's control may): the connection itself is refused.
    outbound::EasyHandle easy(curl_easy_init());
    ASSERT_TRUE(easy);
    const std::string port = std::to_string(peer.port());
    // The entry has the form host:port:address and answers the name from curl's own cache, with no
    // DNS query. curl does not copy the list, so it must stay alive through both transfers.
    outbound::CurlList resolve(curl_slist_append(nullptr, ("vexa-peer.test:" + port + ":127.0.0.1").c_str()));
    const std::string url = "http://vexa-peer.test:" + port + "/x";
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_RESOLVE, resolve.get());
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning the full size tells curl that all bytes were taken; a
    // smaller number would abort the transfer.
    curl_easy_setopt(
        easy.get(), CURLOPT_WRITEFUNCTION, +[](char*, std::size_t size, std::size_t n, void*) { return size * n; });
    {
        // The URL text gives nothing away here, so the guard has to act on the resolved address.
        // fired() tells its refusal apart from an ordinary connection error. The block ends the
        // guard before the handle gets another.
        outbound::ListenerGuard guard(easy.get(), own);
        EXPECT_NE(curl_easy_perform(easy.get()), CURLE_OK);
        EXPECT_TRUE(guard.fired());
    }
    // The same handle guarded for another listener connects.
    {
        outbound::ListenerGuard guard(easy.get(), kNotOurs);
        EXPECT_EQ(curl_easy_perform(easy.get()), CURLE_OK);
        EXPECT_FALSE(guard.fired());
    }
    // Only the last transfer reached the handler; the two refused ones left no request behind.
    EXPECT_EQ(arrived.load(), 1);
}

// The capture proxy's own upstream connection is checked as it opens, as
// every other outbound call is: an upstream whose name resolves to the
// listener is never dialled, and the call says why.
TEST(OwnListener, TheProxysUpstreamCallNeverDialsTheListener) {
    HttpPeer peer;
    std::atomic<int> arrived{0};
    peer.post("/v1/chat/completions", [&](const PeerRequest&, PeerAnswer& res) {
        ++arrived;
        res.set_body("{}", "application/json");
    });
    ASSERT_TRUE(peer.start());
    vexa::service::UpstreamCall::global_init();
    vexa::service::UpstreamPool pool;
    vexa::service::UpstreamRequest request;
    request.method = "POST";
    request.url = peer.base() + "/v1/chat/completions";
    request.body = "{}";

    const outbound::OwnListener own{"127.0.0.1", peer.port()};
    // Starting succeeds even for a refused upstream, because the connection is opened later. The
    // refusal comes out of wait_head(), so callers must check both results.
    auto guarded = vexa::service::UpstreamCall::start(pool, request, own);
    ASSERT_TRUE(guarded);
    auto head = (*guarded)->wait_head();
    ASSERT_FALSE(head);
    EXPECT_EQ(head.error().message, outbound::kOwnListener);
    EXPECT_EQ(arrived.load(), 0);

    // The same call for a service listening elsewhere goes through.
    auto plain = vexa::service::UpstreamCall::start(pool, request, kNotOurs);
    ASSERT_TRUE(plain);
    // The status arrives with the answer's head, so wait_head() must succeed before status() is
    // read.
    ASSERT_TRUE((*plain)->wait_head());
    EXPECT_EQ((*plain)->status(), 200);
    EXPECT_EQ(arrived.load(), 1);
}

}  // namespace
