// A running vexa-backend whose capture proxy forwards to a fake provider on
// loopback, with the request bodies and settings helpers the proxy tests share.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "service/fake_provider.hpp"
#include "service/service_client.hpp"
#include "support/http_client.hpp"

namespace vexa::test {

inline constexpr const char* kOwnKey = "sk-test-caller-key";

class ProxyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceProcess::Options options;
        options.folder = make_service_folder();
        Json sources = {{"proxy_upstreams",
                         {{"openai", fake_.base() + "/v1"}, {"anthropic", fake_.base()}, {"google", fake_.base()}}},
                        {"stream_heartbeat_ms", 200}};
        add_sources(sources);
        add_options(options);
        std::ofstream(options.folder->path() + "/local-sources.json") << sources.dump();
        service_ = ServiceProcess::start(options);
        ASSERT_NE(service_, nullptr);
    }

    // More local-sources.json members a fixture's service needs.
    virtual void add_sources(Json&) {}
    // More start options (environment) a fixture's service needs.
    virtual void add_options(ServiceProcess::Options&) {}

    // A new connection for each call, closed after its answer.
    HttpClient client() const { return HttpClient(service_->port(), {.read_timeout = std::chrono::seconds(20)}); }

    Result<HttpReply> post_openai(const std::string& path, const Json& body, const HttpHeaders& extra = {}) const {
        HttpHeaders h = extra;
        h.emplace_back("Authorization", std::string("Bearer ") + kOwnKey);
        return client().post("/proxy/openai/v1" + path, h, body.dump(), "application/json");
    }
    Result<HttpReply> post_anthropic(const Json& body, const HttpHeaders& extra = {}) const {
        HttpHeaders h = extra;
        h.emplace_back("x-api-key", kOwnKey);
        h.emplace_back("anthropic-version", "2023-06-01");
        return client().post("/proxy/anthropic/v1/messages", h, body.dump(), "application/json");
    }

    Json get_json(const std::string& path) const {
        HttpAnswer a = service_->get(path);
        EXPECT_EQ(a.status, 200) << path << ": " << a.body;
        return a.json();
    }

    // A request's row is stored as its answer ends, so a caller may see the
    // answer a moment before the row: wait (bounded) until n rows are stored.
    void wait_for_rows(int n) const {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (get_json("/stats?source=live")["total_requests"] != n) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "expected " << n << " stored rows";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void set_settings(const Json& changes) const {
        Json current = get_json("/settings");
        Json body = changes;
        body["expected_limits_revision"] = current["limits_revision"];
        HttpAnswer a = service_->post("/settings", body);
        ASSERT_EQ(a.status, 200) << a.body;
    }

    FakeProvider fake_;
    std::unique_ptr<ServiceProcess> service_;
};

inline Json chat(bool stream, std::optional<int> max_tokens = std::nullopt, const std::string& model = "gpt-4o") {
    Json b = {{"model", model}, {"messages", Json::array({{{"role", "user"}, {"content", "hello"}}})}};
    if (stream) b["stream"] = true;
    if (max_tokens) b["max_tokens"] = *max_tokens;
    return b;
}

inline Json messages(bool stream) {
    Json b = {{"model", "claude-sonnet-4-5"},
              {"max_tokens", 64},
              {"messages", Json::array({{{"role", "user"}, {"content", "hi"}}})}};
    if (stream) b["stream"] = true;
    return b;
}

inline Json on(double limit) { return {{"enabled", true}, {"limit", limit}, {"warning", 0}}; }

inline Json monthly_budget(double limit) { return {{"global", {{"budget", {{"monthly", on(limit)}}}}}}; }

// Each sized call (max_tokens 1000) uses 10 input and 1,000 output tokens of
// gpt-4o: 10 x $2.5 + 1000 x $10 per million = $0.010025.
inline constexpr double kSizedCost = (10 * 2.5 + 1000 * 10) / 1e6;

}  // namespace vexa::test
