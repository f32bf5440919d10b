// The capture proxy, enforcement, statistics and the terminal feed on the
// running service, against a fake provider on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <ctime>
#include <fstream>
#include <thread>

#include "service/proxy_fixture.hpp"
#include "service/raw_socket.hpp"
#include "support/http_peer.hpp"

namespace vexa::test {
namespace {

using ServiceProxy = ProxyFixture;

TEST_F(ServiceProxy, RecordsTokensAndCostOfEachCallPlainAndStreamed) {
    // gpt-4o: $2.5 in, $1.25 cached in, $10 out per million; claude-sonnet-4-5: $3, $0.3, $15.
    const double chat_cost = (800 * 2.5 + 200 * 1.25 + 500 * 10) / 1e6;
    const double messages_cost = (100 * 3 + 50 * 0.3 + 20 * 15) / 1e6;
    struct Case {
        const char* name;
        std::function<Result<HttpReply>()> call;
        std::string provider;
        std::int64_t tokens_in, tokens_out;
        std::optional<double> cost;
    };
    const std::vector<Case> cases = {
        {"chat", [&] { return post_openai("/chat/completions", chat(false)); }, "openai", 1000, 500, chat_cost},
        {"chat streamed", [&] { return post_openai("/chat/completions", chat(true)); }, "openai", 1000, 500, chat_cost},
        {"messages", [&] { return post_anthropic(messages(false)); }, "anthropic", 150, 20, messages_cost},
        {"messages streamed", [&] { return post_anthropic(messages(true)); }, "anthropic", 150, 20, messages_cost},
        {"embeddings of an unpriced model",
         [&] {
             return post_openai("/embeddings", {{"model", "vexa-test-embedder"}, {"input", "x"}});
         },
         "openai", 8, 0, std::nullopt},
    };
    int rows = 0;
    for (const auto& c : cases) {
        auto res = c.call();
        ASSERT_TRUE(res) << c.name;
        EXPECT_EQ(res->status, 200) << c.name << ": " << res->body;
        wait_for_rows(++rows);
        Json entries = get_json("/replay/recent?count=1")["entries"];
        ASSERT_EQ(entries.size(), 1u) << c.name;
        const Json& e = entries[0];
        EXPECT_EQ(e["provider"], c.provider) << c.name;
        EXPECT_EQ(e["tokens_in"], c.tokens_in) << c.name;
        EXPECT_EQ(e["tokens_out"], c.tokens_out) << c.name;
        EXPECT_EQ(e["capture_method"], "proxy_request") << c.name;
        if (c.cost) EXPECT_NEAR(e["cost"].get<double>(), *c.cost, 1e-6) << c.name;
        else EXPECT_TRUE(e["cost"].is_null()) << c.name;
    }
    // The caller's key went upstream; the local token and mode never did.
    auto headers = fake_.last_headers();
    EXPECT_EQ(headers["authorization"], std::string("Bearer ") + kOwnKey);
    EXPECT_EQ(headers.count("x-vexa-local-token"), 0u);

    // Statistics and spending agree with the rows; the unpriced row makes the sum partial, not zero.
    const double known = 2 * chat_cost + 2 * messages_cost;
    Json stats = get_json("/stats?source=live");
    EXPECT_EQ(stats["total_requests"], 5);
    EXPECT_EQ(stats["total_tokens"], 2 * 1500 + 2 * 170 + 8);
    EXPECT_NEAR(stats["total_cost"].get<double>(), known, 1e-6);
    EXPECT_EQ(stats["cost_partial"], true);
    EXPECT_EQ(stats["unknown_cost_requests"], 1);
    EXPECT_EQ(stats["providers"]["openai"]["requests"], 3);
    EXPECT_EQ(stats["providers"]["anthropic"]["models"]["claude-sonnet-4-5"]["requests"], 2);
    EXPECT_EQ(stats["vexa_budget_cycle"]["spend_unknown_rows"], 1);
    EXPECT_EQ(stats["vexa_budget_cycle"]["spend_known_rows"], 4);
    EXPECT_NEAR(stats["enforced_scope_spend"]["providers"]["anthropic"]["spend_usd"].get<double>(), 2 * messages_cost,
                1e-6);
    // Every stored row came through the proxy, overall and per provider.
    EXPECT_EQ(stats["telemetry"]["provenance"], "api_proxy");
    EXPECT_EQ(stats["telemetry"]["capture_methods"]["proxy_request"]["stored_requests"], 5);
    Json by_provider = get_json("/stats/providers?source=live");
    EXPECT_EQ(by_provider["openai"]["telemetry"]["provenance"], "api_proxy");
    EXPECT_EQ(by_provider["anthropic"]["telemetry"]["provenance"], "api_proxy");

    Json days = get_json("/stats/spending?source=live");
    ASSERT_EQ(days.size(), 30u);
    const Json& today = days.back();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    EXPECT_EQ(today["date"], date);
    EXPECT_NEAR(today["amount"].get<double>(), known, 1e-6);
    EXPECT_EQ(today["amount_partial"], true);
    EXPECT_NEAR(today["anthropic"].get<double>(), 2 * messages_cost, 1e-6);
    EXPECT_TRUE(days.front()["amount"].is_null());  // a day without traffic is no data, not a known $0

    Json replay = get_json("/replay/recent?count=80")["entries"];
    EXPECT_EQ(replay.size(), 5u);
    Json burn = get_json("/stats/burn_rate?source=live");
    EXPECT_EQ(burn["velocities"]["openai"].get<double>(), (2 * 1500 + 8) / 5.0);
    // The series over today holds the same spend; the runway asks for a plan.
    std::string day = date;
    Json series =
        get_json("/stats/usage_series?start=" + day + "T00:00:00&end=" + day + "T23:59:59&granularity=day&source=live");
    EXPECT_EQ(series["range_applied"], true);
    EXPECT_EQ(series["start"], day + "T00:00:00");
    EXPECT_EQ(series["totals"]["requests"], 5);
    EXPECT_NEAR(series["totals"]["cost"].get<double>(), known, 1e-6);
    EXPECT_EQ(series["totals"]["cost_partial"], true);
    Json runway = get_json("/intelligence/runway?source=live&source=frontier");
    EXPECT_EQ(runway["providers"]["openai"]["api"]["runway"]["status"], "configure_plan");
    EXPECT_TRUE(runway["providers"]["openai"]["api"]["runway"]["likely_hours"].is_null());
    // Demo modes never see live rows, and a store without rows names no provenance.
    Json sandbox = service_->get("/stats?source=live", "sandbox").json();
    EXPECT_EQ(sandbox["total_requests"], 0);
    EXPECT_FALSE(sandbox["telemetry"].contains("provenance"));
}

TEST_F(ServiceProxy, StreamedAnswerArrivesByteForByte) {
    for (const auto& [path, body, expected] :
         {std::tuple{std::string("/proxy/openai/v1/chat/completions"), chat(true), fake_chat_stream_body()},
          std::tuple{std::string("/proxy/anthropic/v1/messages"), messages(true), fake_messages_stream_body()}}) {
        std::string received, type;
        HttpCall req{"POST",
                     path,
                     {{"Authorization", std::string("Bearer ") + kOwnKey}, {"x-api-key", kOwnKey}},
                     body.dump(),
                     "application/json",
                     [&](std::string_view piece) {
                         received.append(piece);
                         return true;
                     }};
        auto res = client().send(req);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->header("Content-Type"), "text/event-stream");
        EXPECT_EQ(received, expected) << path;
    }
}

// An upstream that sends its head and then holds the body back until the
// test lets it go (or a bound passes, so that nothing hangs).
class ProxyHeldBody : public ProxyFixture {
protected:
    ProxyHeldBody() {
        held_.post("/v1/chat/completions", [this](const PeerRequest&, PeerAnswer& res) {
            res.stream_chunked("text/event-stream", [this](PieceSink& sink) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!released_ && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                return sink.write("data: [DONE]\n\n");
            });
        });
        EXPECT_TRUE(held_.start());
    }
    void add_sources(Json& sources) override {
        sources["proxy_upstreams"]["openai"] = "http://127.0.0.1:" + std::to_string(held_.port()) + "/v1";
    }

    HttpPeer held_;
    std::atomic<bool> released_{false};
};

// The proxy may send the upstream's head together with the first piece of
// its body, but never holds the head while the body keeps the caller waiting.
TEST_F(ProxyHeldBody, TheCallerHasTheUpstreamsHeadWhileTheUpstreamHoldsItsBody) {
    UniqueFd fd = connect_loopback(service_->port());
    ASSERT_TRUE(fd);
    const std::string body = chat(true).dump();
    ASSERT_TRUE(send_all(fd.get(), "POST /proxy/openai/v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" +
                                       std::to_string(service_->port()) + "\r\nAuthorization: Bearer " + kOwnKey +
                                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\n\r\n" + body));
    std::string raw;
    auto read_until = [&](std::string_view wanted) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buf[4096];
        while (raw.find(wanted) == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{fd.get(), POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
            if (n <= 0) break;
            raw.append(buf, static_cast<std::size_t>(n));
        }
        return raw.find(wanted) != std::string::npos;
    };
    const bool head_while_held = read_until("\r\n\r\n");
    released_ = true;
    ASSERT_TRUE(head_while_held) << raw;
    EXPECT_EQ(raw.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << raw;
    EXPECT_NE(raw.find("Content-Type: text/event-stream\r\n"), std::string::npos) << raw;
    EXPECT_TRUE(read_until("data: [DONE]")) << raw;
}

// An answer whose text holds bytes that are not UTF-8 reaches the caller as
// the upstream sent it, and its usage is still counted.
TEST_F(ServiceProxy, AnAnswerWithBytesThatAreNotUtf8KeepsItsUsage) {
    const std::string streamed = fake_chat_stream_body_with_stray_byte();
    for (const auto& [stream, expected] :
         {std::pair{false, fake_chat_body_with_stray_byte()}, std::pair{true, streamed}}) {
        const char* name = stream ? "streamed" : "plain";
        auto res = post_openai("/chat/completions", chat(stream), {{"x-fake-stray-byte", "1"}});
        ASSERT_TRUE(res) << name;
        EXPECT_EQ(res->status, 200) << name;
        EXPECT_EQ(res->body, expected) << name;
        wait_for_rows(stream ? 2 : 1);
        Json entries = get_json("/replay/recent?count=1")["entries"];
        ASSERT_EQ(entries.size(), 1u) << name;
        EXPECT_EQ(entries[0]["tokens_in"], 1000) << name;
        EXPECT_EQ(entries[0]["tokens_out"], 500) << name;
        EXPECT_FALSE(entries[0]["cost"].is_null()) << name;
    }
}

TEST_F(ServiceProxy, KillSwitchBlocksEveryProviderInItsOwnErrorShape) {
    set_settings({{"kill_switch_active", true}});
    int before = fake_.requests_seen();
    auto openai = post_openai("/chat/completions", chat(false));
    ASSERT_TRUE(openai);
    EXPECT_EQ(openai->status, 403);
    Json oe = Json::parse(openai->body);
    EXPECT_EQ(oe["error"]["code"], "vexa_blocked");
    EXPECT_NE(oe["error"]["message"].get<std::string>().find("kill switch"), std::string::npos);
    auto anthropic = post_anthropic(messages(true));
    ASSERT_TRUE(anthropic);
    EXPECT_EQ(anthropic->status, 403);
    Json ae = Json::parse(anthropic->body);
    EXPECT_EQ(ae["type"], "error");
    EXPECT_EQ(ae["error"]["type"], "permission_error");
    auto embed = post_openai("/embeddings", {{"model", "vexa-test-embedder"}, {"input", "x"}});
    ASSERT_TRUE(embed);
    EXPECT_EQ(embed->status, 403);
    EXPECT_EQ(fake_.requests_seen(), before);
    EXPECT_EQ(get_json("/stats?source=live")["total_requests"], 0);

    // A provider's own switch blocks that provider only.
    set_settings({{"kill_switch_active", false}, {"provider_killswitches", {{"anthropic", true}}}});
    EXPECT_EQ(post_anthropic(messages(false))->status, 403);
    EXPECT_EQ(post_openai("/chat/completions", chat(false))->status, 200);
}

TEST_F(ServiceProxy, ACallerWithoutKeyOrTokenIsRefused) {
    auto res = client().post("/proxy/openai/v1/chat/completions", {}, chat(false).dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    auto foreign =
        client().post("/proxy/openai/v1/chat/completions",
                      {{"Authorization", std::string("Bearer ") + kOwnKey}, {"Origin", "https://example.com"}},
                      chat(false).dump(), "application/json");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 403);
    EXPECT_EQ(fake_.requests_seen(), 0);
}

TEST_F(ServiceProxy, BudgetBlocksTheRequestThatWouldCrossIt) {
    set_settings({{"enforced_limits_v1", monthly_budget(0.05)}});
    std::vector<int> statuses;
    int stored = 0;
    for (int i = 0; i < 6; ++i) {
        statuses.push_back(post_openai("/chat/completions", chat(false, 1000))->status);
        // Each call is judged on the stored rows of the calls before it, whose
        // reservations give way to those rows just after their answers end.
        if (statuses.back() == 200) wait_for_rows(++stored);
    }
    // Four calls spend $0.0401; the fifth would reach past $0.05.
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 200, 429, 429}));
    auto blocked = post_openai("/chat/completions", chat(false, 1000));
    Json body = Json::parse(blocked->body);
    EXPECT_EQ(body["error"]["code"], "vexa_limit_reached");
    EXPECT_NE(body["error"]["message"].get<std::string>().find("monthly budget"), std::string::npos);
    wait_for_rows(4);
    Json stats = get_json("/stats?source=live");
    EXPECT_NEAR(stats["total_cost"].get<double>(), 4 * kSizedCost, 1e-6);
    // Another provider's traffic is under the same global budget.
    EXPECT_EQ(post_anthropic(messages(false))->status, 200);  // $0.000615 still fits
}

struct Outcomes {
    int allowed = 0, refused = 0, other = 0;
};

// Fifty calls at once against a budget: how many went through, how many the
// budget refused, and how many had any other answer.
Outcomes fifty_at_once(const std::function<Result<HttpReply>()>& call) {
    std::atomic<int> allowed{0}, refused{0}, other{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 50; ++i) {
        threads.emplace_back([&] {
            // A burst of new connections can overflow the listener's small
            // backlog on a loaded machine; the SDKs retry such a call, so does this.
            auto res = call();
            for (int retry = 0; !res && retry < 3; ++retry) res = call();
            if (res && res->status == 200) ++allowed;
            else if (res && res->status == 429) ++refused;
            else ++other;
        });
    }
    for (auto& t : threads) t.join();
    return {allowed.load(), refused.load(), other.load()};
}

TEST_F(ServiceProxy, ConcurrentRequestsNeverOvershootTheBudget) {
    const double limit = 0.10;
    set_settings({{"enforced_limits_v1", monthly_budget(limit)}});
    Outcomes o = fifty_at_once([&] { return post_openai("/chat/completions", chat(false, 1000)); });
    EXPECT_EQ(o.other, 0);
    EXPECT_GT(o.refused, 0);
    EXPECT_GT(o.allowed, 0);
    wait_for_rows(o.allowed);
    Json stats = get_json("/stats?source=live");
    // The reserved estimate (body bytes / 4 input tokens, 1000 output) is
    // slightly above the real cost, so at most one request's estimate over.
    const double estimate = kSizedCost + 100 * 2.5 / 1e6;
    EXPECT_LE(stats["total_cost"].get<double>(), limit + estimate);
}

TEST_F(ServiceProxy, CallsWithoutAnOutputCeilingHoldWhatTheirModelMayWrite) {
    // gpt-4o may write 16,384 tokens ($0.16): a call naming no ceiling holds
    // that much of the budget until its row is stored, so long answers
    // arriving together cannot carry the spend past the budget.
    const double limit = 0.50;
    const double call_cost = (10 * 2.5 + 3000 * 10) / 1e6;
    set_settings({{"enforced_limits_v1", monthly_budget(limit)}});
    const HttpHeaders long_answer = {{"x-fake-usage", R"({"prompt_tokens":10,"completion_tokens":3000})"},
                                     {"x-fake-delay-ms", "300"}};
    Outcomes o = fifty_at_once([&] { return post_openai("/chat/completions", chat(false), long_answer); });
    EXPECT_EQ(o.other, 0);
    EXPECT_GT(o.refused, 0);
    EXPECT_GT(o.allowed, 0);
    wait_for_rows(o.allowed);
    EXPECT_LE(get_json("/stats?source=live")["total_cost"].get<double>(), limit + call_cost);
}

TEST_F(ServiceProxy, EventStreamDeliversAnEventAndHeartbeats) {
    std::string received;
    std::atomic<bool> connected{false}, saw_event{false}, saw_heartbeat{false};
    std::thread reader([&] {
        std::string path = "/stream/terminal?mode=live&vexa_token=" + service_->token();
        // The stream ends by the reader's own stop; what it read is what counts.
        (void)client().send({"GET", path, {}, "", "", [&](std::string_view piece) {
                                 received.append(piece);
                                 // The stream greets once its reader is subscribed.
                                 if (received.find(": connected") != std::string::npos) connected = true;
                                 if (received.find("\"class\":\"api_call\"") != std::string::npos) saw_event = true;
                                 if (received.find(": heartbeat") != std::string::npos) saw_heartbeat = true;
                                 return !(saw_event && saw_heartbeat);
                             }});
    });
    const auto subscribed_by = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!connected && std::chrono::steady_clock::now() < subscribed_by)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(post_openai("/chat/completions", chat(false))->status, 200);
    reader.join();
    EXPECT_TRUE(saw_event);
    EXPECT_TRUE(saw_heartbeat);
    // The same event is in the recent list, with its provenance.
    Json recent = get_json("/terminal/recent?count=80&mode=live");
    ASSERT_TRUE(recent.is_array());
    ASSERT_FALSE(recent.empty());
    EXPECT_EQ(recent.back()["provenance"]["kind"], "api_proxy");
    // Without the token the stream is refused.
    HttpAnswer refused =
        service_->send(Request{"GET", "/stream/terminal?mode=live", "", {}, std::nullopt, false, false});
    EXPECT_EQ(refused.status, 401);
}

TEST_F(ServiceProxy, EventStreamResumesAfterTheLastEventIdWhileItIsHeld) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(post_openai("/chat/completions", chat(false))->status, 200);
    wait_for_rows(3);
    Json recent = get_json("/terminal/recent?count=80&mode=live");
    ASSERT_GE(recent.size(), 3u);
    const std::string seen = recent[recent.size() - 3]["id"];
    std::vector<std::string> later;
    for (std::size_t i = recent.size() - 2; i < recent.size(); ++i) later.push_back(recent[i]["id"]);

    // The stream's text up to its first heartbeat, sent with the given Last-Event-ID.
    auto first_part = [&](const std::string& last_event_id) {
        std::string received;
        std::string path = "/stream/terminal?mode=live&vexa_token=" + service_->token();
        (void)client().send({"GET", path, {{"Last-Event-ID", last_event_id}}, "", "", [&](std::string_view piece) {
                                 received.append(piece);
                                 return received.find(": heartbeat") == std::string::npos;
                             }});
        return received;
    };
    const struct {
        const char* name;
        std::string last_event_id;
        bool replays;
    } cases[] = {
        {"a held event", seen, true},
        {"an event no longer held", "evt-999999", false},
    };
    for (const auto& c : cases) {
        std::string text = first_part(c.last_event_id);
        EXPECT_EQ(text.find("id: " + seen + "\n"), std::string::npos) << c.name;
        for (const auto& id : later)
            EXPECT_EQ(text.find("id: " + id + "\n") != std::string::npos, c.replays) << c.name << ": " << id;
    }
}

}  // namespace
}  // namespace vexa::test
