// The running service's front door: the health answer the shell's wait
// relies on, the local token, the Host allow-list and CORS.
#include <unistd.h>

#include <gtest/gtest.h>

#include "service/service_client.hpp"

namespace vexa::test {
namespace {

// Sends requests to one running service and checks which it serves, by token, Host header and
// origin. All tests share the single process started before the first of them, which works because
// they only read settings or health and send preflights, so no test depends on another's order. A
// failed start leaves the shared pointer null, so each test asserts on it before use. Most
// requests go through the service client, which can add or leave out the token and Host; the
// health probe is written to the socket as raw bytes.
class ServiceSecurity : public ::testing::Test {
protected:
    // The suite takes ownership from the smart pointer here and holds it as a raw pointer until
    // TearDownTestSuite deletes it.
    static void SetUpTestSuite() { service_ = ServiceProcess::start().release(); }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    static ServiceProcess* service_;
};
ServiceProcess* ServiceSecurity::service_ = nullptr;

TEST_F(ServiceSecurity, HealthNamesTheOwnerAndTheListeningProcessWithoutAToken) {
    ASSERT_NE(service_, nullptr);
    // Exactly the bytes the shell's health wait sends.
    std::string probe =
        "GET /health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service_->port()) + "\r\nConnection: close\r\n\r\n";
    // The raw exchange sends these bytes as they stand, so the probe carries no token.
    HttpAnswer a = raw_exchange(service_->port(), probe);
    ASSERT_EQ(a.status, 200);
    Json body = a.json();
    ASSERT_TRUE(body.is_object());
    ASSERT_TRUE(body["instance"].is_object());
    // The test process launched the service, so its own pid is the expected owner, while the
    // second pid must be that of the launched process.
    EXPECT_EQ(body["instance"]["owner_pid"], static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(body["instance"]["pid"], static_cast<std::uint32_t>(service_->pid()));
    EXPECT_EQ(a.header("cache-control"), "no-store");
}

TEST_F(ServiceSecurity, RequestsWithoutTheRightTokenAreRefused) {
    ASSERT_NE(service_, nullptr);
    struct Case {
        const char* name;
        bool with_token;
        std::string token;
        int status;
    };
    // The names of the near misses hold only while the service's token is 64 characters long and
    // starts with 63 letters a. The 63-letter row would pass a prefix comparison, and the
    // 65-letter row one that stops at the token's length.
    const Case cases[] = {
        {"no token", false, "", 401},
        {"wrong token", false, std::string(64, 'b'), 401},
        {"prefix of the token", false, std::string(63, 'a'), 401},
        {"token longer than ours", false, std::string(65, 'a'), 401},
        {"right token", true, "", 200},
    };
    for (const auto& c : cases) {
        Request r;
        r.path = "/settings";
        r.with_token = c.with_token;
        // Rows with a token of their own set the header by hand, with the client's token switched
        // off so that only the row's value is sent.
        if (!c.token.empty()) r.headers.push_back({"X-Vexa-Local-Token", c.token});
        HttpAnswer a = service_->send(r);
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(a.header("cache-control"), "no-store") << c.name;
        if (c.status == 401) {
            EXPECT_TRUE(a.json()["detail"].is_string()) << c.name;
        }
    }
    // A token in the query string is accepted only where headers cannot be set (event streams).
    Request q;
    // This is the real token, so the 401 comes from where it is placed and not from its value.
    q.path = "/settings?vexa_token=" + service_->token();
    q.with_token = false;
    EXPECT_EQ(service_->send(q).status, 401);
}

TEST_F(ServiceSecurity, OnlyLoopbackHostsNamingOurPortAreServed) {
    ASSERT_NE(service_, nullptr);
    std::string port = std::to_string(service_->port());
    struct Case {
        std::optional<std::string> host;
        bool omit;
        int status;
    };
    // Host names compare without regard to case, but the port must be present and be the service's
    // own. An empty Host and a missing one are separate rows, because they are different requests.
    const Case cases[] = {
        {"127.0.0.1:" + port, false, 200}, {"localhost:" + port, false, 200},
        {"LocalHost:" + port, false, 200}, {"evil.example:" + port, false, 403},
        {"evil.example", false, 403},      {"127.0.0.1:" + std::to_string(service_->port() + 1), false, 403},
        {"127.0.0.1", false, 403},         {std::string(), false, 403},
        {std::nullopt, true, 403},
    };
    for (const auto& c : cases) {
        // The health path needs no token, so trying it as well shows that the Host check does not
        // depend on the token check.
        for (const char* path : {"/settings", "/health"}) {
            Request r;
            r.path = path;
            r.host = c.host;
            r.omit_host = c.omit;
            EXPECT_EQ(service_->send(r).status, c.status) << path << " with Host " << c.host.value_or("(none)");
        }
    }
}

TEST_F(ServiceSecurity, CorsIsGrantedToTheAppOriginOnly) {
    ASSERT_NE(service_, nullptr);
    Request app;
    app.path = "/settings";
    app.headers = {{"Origin", "vexa-app://localhost"}};
    HttpAnswer granted = service_->send(app);
    EXPECT_EQ(granted.status, 200);
    EXPECT_EQ(granted.header("access-control-allow-origin"), "vexa-app://localhost");

    // The list includes near misses: one origin that merely begins with the app's origin, and one
    // with the same host under another scheme.
    for (const char* origin : {"http://evil.example", "null", "vexa-app://localhost.evil", "http://localhost"}) {
        Request foreign = app;
        foreign.headers = {{"Origin", origin}};
        HttpAnswer a = service_->send(foreign);
        EXPECT_FALSE(a.has_header("access-control-allow-origin")) << origin;

        Request preflight;
        preflight.method = "OPTIONS";
        preflight.path = "/settings";
        // Browsers send a preflight without the page's own headers, so it has to be judged without
        // the token.
        preflight.with_token = false;
        preflight.headers = {{"Origin", origin}, {"Access-Control-Request-Method", "POST"}};
        HttpAnswer p = service_->send(preflight);
        // Integer division keeps the status class: 204 gives 2 and 403 gives 4. Browsers accept a
        // preflight only with a 2xx status, so any other class refuses it.
        EXPECT_NE(p.status / 100, 2) << origin;
        EXPECT_FALSE(p.has_header("access-control-allow-origin")) << origin;
        EXPECT_FALSE(p.has_header("access-control-allow-headers")) << origin;
    }
}

TEST_F(ServiceSecurity, PreflightFromTheAppOriginAllowsOurHeadersWithoutAToken) {
    ASSERT_NE(service_, nullptr);
    Request preflight;
    preflight.method = "OPTIONS";
    preflight.path = "/settings";
    preflight.with_token = false;
    preflight.headers = {{"Origin", "vexa-app://localhost"},
                         {"Access-Control-Request-Method", "POST"},
                         {"Access-Control-Request-Headers", "x-vexa-local-token, x-vexa-mode, content-type"}};
    HttpAnswer p = service_->send(preflight);
    EXPECT_EQ(p.status, 204);
    EXPECT_EQ(p.header("access-control-allow-origin"), "vexa-app://localhost");
    std::string allowed = p.header("access-control-allow-headers");
    // The search is case-sensitive, so the answer must spell the names this way although the
    // request used lower case. X-Vexa-Client-Build was not asked for, so echoing the requested
    // list would not pass.
    for (const char* h : {"X-Vexa-Local-Token", "X-Vexa-Mode", "X-Vexa-Client-Build", "Content-Type"})
        EXPECT_NE(allowed.find(h), std::string::npos) << h;
}

}  // namespace
}  // namespace vexa::test
