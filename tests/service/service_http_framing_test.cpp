// The running service's HTTP framing, from raw sockets: heads that HTTP/1.1
// lets parsers read differently are refused before any route or upstream
// sees them, and the capture proxy passes bodies, provider errors and cut
// streams through as they are, with the provider's own refusal for a body
// over its limit.
#include <poll.h>

#include <fstream>
#include <mutex>

#include <gtest/gtest.h>

#include "service/raw_socket.hpp"
#include "service/service_client.hpp"
#include "support/http_client.hpp"
#include "support/http_peer.hpp"

namespace vexa::test {
namespace {

// A provider stand-in that keeps what it received and answers each path
// with one fixed behaviour.
class RecordingUpstream {
public:
    RecordingUpstream() {
        server_.post("/v1/store", [this](const PeerRequest& req, PeerAnswer& res) {
            note(req);
            res.set_body(R"({"id":"c1","object":"chat.completion","choices":[]})", "application/json");
        });
        server_.post(R"(/v1/error/(\d+))", [this](const PeerRequest& req, PeerAnswer& res) {
            note(req);
            const ErrorCase& c = error_cases().at(std::stoul(req.matches[1]));
            res.status = c.status;
            for (const auto& [name, value] : c.headers) res.set_header(name, value);
            if (!c.body.empty()) res.set_body(c.body, c.content_type);
        });
        // Three chunks, then the upstream goes away without the last chunk.
        server_.post("/v1/stream/(cut|whole)", [this](const PeerRequest& req, PeerAnswer& res) {
            note(req);
            const bool whole = req.matches[1] == "whole";
            res.stream_chunked("text/event-stream", [whole](PieceSink& sink) {
                for (int i = 0; i < 3; ++i) sink.write(kPiece);
                return whole;
            });
        });
        // Announces 100 bytes, sends 40, goes away.
        server_.post("/v1/sized/cut", [this](const PeerRequest& req, PeerAnswer& res) {
            note(req);
            res.stream_sized(100, "application/json", [](PieceSink& sink) {
                sink.write(std::string(40, 'x'));
                return false;
            });
        });
        EXPECT_TRUE(server_.start());
    }
    ~RecordingUpstream() { server_.stop(); }

    struct ErrorCase {
        const char* name;
        int status;
        std::string content_type;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
    };
    static const std::vector<ErrorCase>& error_cases() {
        static const std::vector<ErrorCase> cases = {
            {"openai context length",
             400,
             "application/json",
             R"({"error":{"message":"This model's maximum context length is 8192 tokens.","type":"invalid_request_error","param":"messages","code":"context_length_exceeded"}})",
             {{"x-request-id", "req_abc123"}, {"openai-processing-ms", "12"}}},
            {"openai bad key",
             401,
             "application/json; charset=utf-8",
             R"({"error":{"message":"Incorrect API key provided.","type":"invalid_request_error","param":null,"code":"invalid_api_key"}})",
             {{"x-request-id", "req_def456"}}},
            {"anthropic overloaded",
             529,
             "application/json",
             R"({"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
             {{"request-id", "req_011"}, {"x-should-retry", "true"}, {"retry-after", "3"}}},
            {"rate limited",
             429,
             "application/json",
             R"({"error":{"code":429,"message":"Quota exceeded.","status":"RESOURCE_EXHAUSTED"}})",
             {{"retry-after", "20"}}},
            {"empty not found", 404, "", "", {{"x-request-id", "req_empty"}}},
            {"plain-text server error", 500, "text/plain", "upstream exploded\n", {}},
        };
        return cases;
    }

    static inline const std::string kPiece = "data: {\"choices\":[{\"delta\":{\"content\":\"x\"}}]}\n\n";

    std::string base() const { return server_.base(); }
    int seen() const {
        std::lock_guard lock(mu_);
        return seen_;
    }
    std::string last_body() const {
        std::lock_guard lock(mu_);
        return last_body_;
    }

private:
    void note(const PeerRequest& req) {
        std::lock_guard lock(mu_);
        ++seen_;
        last_body_ = req.body;
    }

    HttpPeer server_;
    mutable std::mutex mu_;
    int seen_ = 0;
    std::string last_body_;
};

class HttpFraming : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        upstream_ = new RecordingUpstream();
        ServiceProcess::Options options;
        options.folder = make_service_folder();
        Json sources = {
            {"proxy_upstreams",
             {{"openai", upstream_->base() + "/v1"}, {"anthropic", upstream_->base()}, {"google", upstream_->base()}}}};
        std::ofstream(options.folder->path() + "/local-sources.json") << sources.dump();
        service_ = ServiceProcess::start(options).release();
    }
    static void TearDownTestSuite() {
        delete service_;
        delete upstream_;
    }

    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(service_->port()) + "\r\n"; }
    std::string chat_head(const std::string& path, std::size_t length) const {
        return "POST /proxy/openai/v1" + path + " HTTP/1.1\r\n" + host() + "Authorization: Bearer sk-test\r\n" +
               "Content-Type: application/json\r\nContent-Length: " + std::to_string(length) +
               "\r\nConnection: close\r\n\r\n";
    }

    static RecordingUpstream* upstream_;
    static ServiceProcess* service_;
};
RecordingUpstream* HttpFraming::upstream_ = nullptr;
ServiceProcess* HttpFraming::service_ = nullptr;

const std::string kSmallBody = R"({"model":"gpt-4o","messages":[]})";

TEST_F(HttpFraming, HeadsThatParsersCouldReadDifferentlyAreRefusedBeforeAnyRouteOrUpstream) {
    ASSERT_NE(service_, nullptr);
    const std::string target = "POST /proxy/openai/v1/store HTTP/1.1\r\n";
    const std::string auth = "Authorization: Bearer sk-test\r\n";
    const std::string length = "Content-Length: " + std::to_string(kSmallBody.size()) + "\r\n";
    struct Case {
        const char* name;
        std::string head;
    };
    const Case cases[] = {
        {"bare CR inside a header line", target + host() + auth + "X-Note: a\rX-Other: b\r\n" + length},
        {"bare LF as a line end", target + host() + auth + "X-Note: a\nX-Other: b\r\n" + length},
        {"folded header line", target + host() + auth + "X-Note: a\r\n continued\r\n" + length},
        {"folded line with a tab", target + host() + "Authorization: Bearer\r\n\tsk-test\r\n" + length},
        {"second Host", target + host() + "Host: evil.example\r\n" + auth + length},
        {"differing Content-Length", target + host() + auth + length + "Content-Length: 5\r\n"},
        {"Content-Length list",
         target + host() + auth + "Content-Length: " + std::to_string(kSmallBody.size()) + ", 5\r\n"},
        {"Content-Length beside chunked", target + host() + auth + length + "Transfer-Encoding: chunked\r\n"},
        {"coding other than chunked", target + host() + auth + "Transfer-Encoding: gzip, chunked\r\n"},
        {"absolute target", "POST http://evil.example/proxy/openai/v1/store HTTP/1.1\r\n" + host() + auth + length},
        {"space before the colon", target + host() + auth + "X-Note : a\r\n" + length},
        {"unknown version", "POST /proxy/openai/v1/store HTTP/1.7\r\n" + host() + auth + length},
    };
    int before = upstream_->seen();
    for (const auto& c : cases) {
        HttpAnswer a = raw_exchange(service_->port(), c.head + "Connection: close\r\n\r\n" + kSmallBody);
        EXPECT_EQ(a.status, 400) << c.name;
        EXPECT_TRUE(a.json()["detail"].is_string()) << c.name << ": " << a.body;
        EXPECT_EQ(a.header("connection"), "close") << c.name;
    }
    EXPECT_EQ(upstream_->seen(), before);
    // The same request, well formed, does reach the upstream.
    HttpAnswer good =
        raw_exchange(service_->port(), target + host() + auth + length + "Connection: close\r\n\r\n" + kSmallBody);
    EXPECT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(upstream_->seen(), before + 1);
}

TEST_F(HttpFraming, OversizeHeadsAndTargetsAreRefused) {
    ASSERT_NE(service_, nullptr);
    HttpAnswer head = raw_exchange(
        service_->port(), "GET /health HTTP/1.1\r\n" + host() + "X-Pad: " + std::string(40 * 1024, 'a') + "\r\n\r\n");
    EXPECT_EQ(head.status, 431);
    EXPECT_TRUE(head.json()["detail"].is_string()) << head.body;
    HttpAnswer target =
        raw_exchange(service_->port(), "GET /health?" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host() + "\r\n");
    EXPECT_EQ(target.status, 414);
}

// The polls answered from what the service keeps go out from its I/O
// thread; on one connection they still come in order, framed as any other.
TEST_F(HttpFraming, KeptAnswersComeInOrderWithTheirFraming) {
    ASSERT_NE(service_, nullptr);
    const std::string token = "X-Vexa-Local-Token: " + service_->token() + "\r\n";
    auto get = [&](const std::string& path, const std::string& extra = "") {
        return "GET " + path + " HTTP/1.1\r\n" + host() + extra + "\r\n";
    };
    struct Step {
        std::string request;
        int status;
    };
    const std::vector<Step> steps = {
        {get("/health"), 200},
        {get("/settings", token), 200},
        {get("/settings", token), 200},  // now kept
        {get("/background/status?mode=live", token), 200},
        {get("/background/status?mode=live", token), 200},
        {get("/stats/web_limits", token), 200},
        {get("/settings"), 401},
        {get("/settings", token + "X-Vexa-Mode: nonsense\r\n"), 400},
        {get("/health"), 200},
        {get("/health", "Connection: close\r\n"), 200},
    };
    std::string pipelined;
    for (const auto& s : steps) pipelined += s.request;
    auto answers = raw_exchange_all(service_->port(), pipelined);
    ASSERT_EQ(answers.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(answers[i].status, steps[i].status) << "answer " << i << ": " << answers[i].body;
        EXPECT_FALSE(answers[i].json().is_discarded()) << "answer " << i << ": " << answers[i].body;
        EXPECT_EQ(answers[i].header("cache-control"), "no-store") << "answer " << i;
    }
    EXPECT_EQ(answers[0].json()["status"], "ok");
    EXPECT_EQ(answers[1].body, answers[2].body);
    // The browser reports in it carry the time of asking.
    EXPECT_EQ(answers[3].json()["proxy"], answers[4].json()["proxy"]);
    EXPECT_EQ(answers[3].json()["api"], answers[4].json()["api"]);
    EXPECT_EQ(answers.back().header("connection"), "close");

    // HEAD: the same head, no body; HTTP/1.0: the answer, then the close.
    HttpAnswer head =
        raw_exchange(service_->port(), "HEAD /health HTTP/1.1\r\n" + host() + "Connection: close\r\n\r\n");
    EXPECT_EQ(head.status, 200);
    EXPECT_NE(head.header("content-length"), "");
    EXPECT_EQ(head.body, "");
    HttpAnswer old = raw_exchange(service_->port(), "GET /health HTTP/1.0\r\n" + host() + "\r\n");
    EXPECT_EQ(old.status, 200);
    EXPECT_EQ(old.json()["status"], "ok");
    EXPECT_EQ(old.header("connection"), "close");
}

TEST_F(HttpFraming, AProxiedBodyOf32MiBArrivesUnchanged) {
    ASSERT_NE(service_, nullptr);
    const std::size_t size = 32 * 1024 * 1024;
    std::string prefix = R"({"model":"gpt-4o","messages":[{"role":"user","content":")";
    std::string suffix = R"("}]})";
    std::string body = prefix;
    std::uint32_t x = 12345;
    static const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (body.size() < size - suffix.size()) {
        x = x * 1664525u + 1013904223u;
        body.push_back(kBase64[(x >> 24) & 63]);
    }
    body += suffix;
    ASSERT_EQ(body.size(), size);
    HttpClient client(service_->port(),
                      {.write_timeout = std::chrono::seconds(60), .read_timeout = std::chrono::seconds(60)});
    auto r = client.post("/proxy/openai/v1/store", {{"Authorization", "Bearer sk-test"}}, body, "application/json");
    ASSERT_TRUE(r) << failure_text(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_TRUE(upstream_->last_body() == body)
        << "the upstream received " << upstream_->last_body().size() << " bytes";
}

TEST_F(HttpFraming, ABodyOverTheProxysLimitGetsTheProvidersOwnRefusal) {
    ASSERT_NE(service_, nullptr);
    std::string body(32 * 1024 * 1024 + 1, ' ');
    struct Case {
        const char* path;
        const char* header;
        const char* value;
        const char* type_pointer;
        const char* type;
    };
    const Case cases[] = {
        {"/proxy/openai/v1/store", "Authorization", "Bearer sk-test", "/error/code", "request_too_large"},
        {"/proxy/anthropic/v1/store", "x-api-key", "sk-ant-test", "/error/type", "request_too_large"},
        {"/proxy/google/v1/store", "x-goog-api-key", "g-test", "/error/status", "INVALID_ARGUMENT"},
    };
    int before = upstream_->seen();
    for (const auto& c : cases) {
        HttpClient client(service_->port(),
                          {.write_timeout = std::chrono::seconds(60), .read_timeout = std::chrono::seconds(60)});
        auto r = client.post(c.path, {{c.header, c.value}}, body, "application/json");
        ASSERT_TRUE(r) << c.path << ": " << failure_text(r);
        EXPECT_EQ(r->status, 413) << c.path;
        Json answer = Json::parse(r->body, nullptr, false);
        EXPECT_EQ(answer.value(Json::json_pointer(c.type_pointer), std::string()), c.type) << c.path << ": " << r->body;
    }
    EXPECT_EQ(upstream_->seen(), before);
    // The service's own routes keep their smaller bound.
    Request settings;
    settings.method = "POST";
    settings.path = "/settings";
    settings.body = std::string(1024 * 1024 + 1, ' ');
    HttpAnswer own = service_->send(settings);
    EXPECT_EQ(own.status, 400);
    EXPECT_EQ(own.json()["detail"], "Request body is too large.");
}

TEST_F(HttpFraming, ChunkedAndExpectContinueBodiesReachTheUpstreamWhole) {
    ASSERT_NE(service_, nullptr);
    const std::string head = "POST /proxy/openai/v1/store HTTP/1.1\r\n" + host() + "Authorization: Bearer sk-test\r\n";
    // A chunked upload arrives as one body.
    std::string chunked = head + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    for (std::size_t at = 0; at < kSmallBody.size(); at += 7) {
        std::string piece = kSmallBody.substr(at, 7);
        char size_line[16];
        std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
        chunked += size_line + piece + "\r\n";
    }
    chunked += "0\r\n\r\n";
    EXPECT_EQ(raw_exchange(service_->port(), chunked).status, 200);
    EXPECT_EQ(upstream_->last_body(), kSmallBody);

    // A client that waits for "100 Continue" before its body gets it.
    UniqueFd fd = connect_loopback(service_->port());
    ASSERT_TRUE(fd);
    std::string expect = R"({"model":"gpt-4o","messages":[],"n":2})";
    ASSERT_TRUE(send_all(
        fd.get(), head + "Content-Length: " + std::to_string(expect.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
    char interim[64] = {};
    pollfd p{fd.get(), POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 10000), 0);
    ssize_t n = ::recv(fd.get(), interim, sizeof interim - 1, 0);
    EXPECT_EQ(std::string(interim, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(send_all(fd.get(), expect));
    EXPECT_EQ(read_answer_status(fd.get(), std::chrono::seconds(10)), 200);
    EXPECT_EQ(upstream_->last_body(), expect);

    // A chunked upload over the limit is refused once it passes the limit.
    int before = upstream_->seen();
    UniqueFd big = connect_loopback(service_->port());
    ASSERT_TRUE(send_all(big.get(), head + "Transfer-Encoding: chunked\r\n\r\n"));
    std::string mib(1024 * 1024, 'x');
    std::string chunk = "100000\r\n" + mib + "\r\n";
    for (int i = 0; i < 33 && send_all(big.get(), chunk); ++i) {}
    EXPECT_EQ(read_answer_status(big.get(), std::chrono::seconds(10)), 413);
    EXPECT_EQ(upstream_->seen(), before);
}

TEST_F(HttpFraming, UpstreamErrorsReachTheClientByteForByte) {
    ASSERT_NE(service_, nullptr);
    const auto& cases = RecordingUpstream::error_cases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        HttpAnswer a =
            raw_exchange(service_->port(), chat_head("/error/" + std::to_string(i), kSmallBody.size()) + kSmallBody);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(a.body, c.body) << c.name;
        if (!c.content_type.empty()) {
            EXPECT_EQ(a.header("content-type"), c.content_type) << c.name;
        }
        for (const auto& [name, value] : c.headers) EXPECT_EQ(a.header(name), value) << c.name << ": " << name;
    }
}

// A chunked body as sent: its payload, and whether the last chunk came.
struct Dechunked {
    std::string payload;
    bool finished = false;
};

Dechunked dechunk(const std::string& raw) {
    Dechunked d;
    std::size_t at = 0;
    while (true) {
        auto eol = raw.find("\r\n", at);
        if (eol == std::string::npos) return d;
        std::size_t n = std::strtoul(raw.substr(at, eol - at).c_str(), nullptr, 16);
        if (n == 0) {
            d.finished = raw.compare(eol, 4, "\r\n\r\n") == 0;
            return d;
        }
        d.payload += raw.substr(eol + 2, n);
        if (eol + 2 + n + 2 > raw.size()) return d;
        at = eol + 2 + n + 2;
    }
}

TEST_F(HttpFraming, AnUpstreamCutMidStreamIsACutForTheClient) {
    ASSERT_NE(service_, nullptr);
    const std::string& piece = RecordingUpstream::kPiece;
    HttpAnswer whole = raw_exchange(service_->port(), chat_head("/stream/whole", kSmallBody.size()) + kSmallBody);
    Dechunked w = dechunk(whole.body);
    EXPECT_EQ(w.payload, piece + piece + piece);
    EXPECT_TRUE(w.finished) << "a finished stream ends with the last chunk";

    HttpAnswer cut = raw_exchange(service_->port(), chat_head("/stream/cut", kSmallBody.size()) + kSmallBody);
    EXPECT_EQ(cut.status, 200);
    Dechunked c = dechunk(cut.body);
    EXPECT_EQ(c.payload, piece + piece + piece);
    EXPECT_FALSE(c.finished) << "no last chunk after the upstream's cut";

    HttpAnswer sized = raw_exchange(service_->port(), chat_head("/sized/cut", kSmallBody.size()) + kSmallBody);
    EXPECT_EQ(sized.header("content-length"), "100");
    EXPECT_EQ(sized.body, std::string(40, 'x')) << "the connection ends short of the announced length";
}

}  // namespace
}  // namespace vexa::test
