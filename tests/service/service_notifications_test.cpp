// Alert delivery against the running service and local fakes of each
// delivery service: every channel's wire format, sealed sender secrets and
// chat webhook addresses, receipt codes, failures that never read as
// success, demo modes and the master switch sending nothing, and dispatch
// routes and cooldowns.
#include <gtest/gtest.h>
#include <openssl/hmac.h>

#include <cstdlib>
#include <functional>
#include <regex>

#include "service/fake_delivery_peers.hpp"
#include "service/loopback_certificate.hpp"
#include "service/reporting_process.hpp"
#include "service/service_client.hpp"
#include "support/temp_dir.hpp"

namespace {

using vexa::test::CannedAnswer;
using vexa::test::FakeDeliveryPeers;
using vexa::test::Json;
using vexa::test::LoopbackCertificate;
using vexa::test::ReportingProcess;
using vexa::test::SeenRequest;
using vexa::test::ServiceProcess;

constexpr const char* kWebhookSecret = "whsec_test_secret";
constexpr const char* kSlackSecretPart = "XsecretslackpartX9fQ";

std::string hmac_hex(const std::string& key, const std::string& data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), mac, &len);
    std::string hex;
    char b[3];
    for (unsigned i = 0; i < len; ++i) {
        std::snprintf(b, sizeof b, "%02x", mac[i]);
        hex += b;
    }
    return hex;
}

std::string receipt_code_in(const std::string& text) {
    std::smatch m;
    // The code may arrive form-encoded (%20) or JSON-escaped.
    static const std::regex code_re(R"(code(:|%3A)(\s|%20|\+)*(\d{6}))");
    return std::regex_search(text, m, code_re) ? m[3].str() : std::string();
}

class Notifications : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tls_ = new LoopbackCertificate();
        if (!tls_->made) throw std::runtime_error("openssl could not make a test certificate");
    }
    static void TearDownTestSuite() {
        delete tls_;
        tls_ = nullptr;
    }

    std::unique_ptr<ServiceProcess> start(FakeDeliveryPeers& peers, bool trust_tls = true,
                                          std::vector<std::string> extra = {}) {
        ServiceProcess::Options o;
        o.extra_env = {"VEXA_TELEGRAM_API_BASE=" + peers.http_base() + "/tg",
                       "VEXA_TELEGRAM_BOT_TOKEN=123:ENVTOKEN",
                       "VEXA_PUSHOVER_API_BASE=" + peers.http_base() + "/po",
                       "VEXA_PUSHOVER_APP_TOKEN=apptoken1",
                       "VEXA_NTFY_SERVER_URL=" + peers.http_base() + "/ntfy",
                       "VEXA_NTFY_AUTH_TOKEN=tk_ntfytoken",
                       "VEXA_TWILIO_API_BASE=" + peers.http_base() + "/tw",
                       "VEXA_TWILIO_ACCOUNT_SID=AC123",
                       "VEXA_TWILIO_AUTH_TOKEN=twtoken",
                       "VEXA_TWILIO_FROM_NUMBER=+15550001111",
                       "VEXA_TWILIO_WHATSAPP_FROM=+15550002222",
                       std::string("VEXA_WEBHOOK_SECRET=") + kWebhookSecret};
        if (trust_tls) o.extra_env.push_back("VEXA_TLS_CA_FILE=" + tls_->cert);
        // An extra entry replaces the default of the same name.
        for (auto& e : extra) {
            std::string name = e.substr(0, e.find('=') + 1);
            std::erase_if(o.extra_env, [&](const std::string& d) { return d.rfind(name, 0) == 0; });
            o.extra_env.push_back(std::move(e));
        }
        return ServiceProcess::start(o);
    }

    static Json every_channel(const FakeDeliveryPeers& peers) {
        auto on = [](const std::string& recipient) { return Json{{"enabled", true}, {"recipient", recipient}}; };
        return {{"master_enabled", true},
                {"channels",
                 {{"telegram", on("424242")},
                  {"pushover", on("uQiRzpo4DXghDmr9QzzfQu27cmVRsG")},
                  {"ntfy", on("vexa-alerts-k2j4h5")},
                  {"sms", on("+15551234567")},
                  {"whatsapp", on("whatsapp:+15557654321")},
                  {"http_webhook", on(peers.http_base() + "/hook")},
                  {"slack", on(peers.https_base() + "/slack/T0/B0/" + kSlackSecretPart)},
                  {"discord", on(peers.https_base() + "/discord/api/webhooks/1/tok")}}}};
    }

    static void save(ServiceProcess& svc, const Json& wn, const std::string& mode = "live",
                     Json more = Json::object()) {
        more["warning_notifications"] = wn;
        auto r = svc.post("/settings", more, mode);
        ASSERT_EQ(r.status, 200) << r.body;
    }

    static Json test_send(ServiceProcess& svc, const std::string& channel, const std::string& mode = "live") {
        // A send may wait out the provider's whole time limit.
        vexa::test::Request req;
        req.method = "POST";
        req.path = "/notifications/test";
        req.body = Json{{"mode", "live"}, {"channel", channel}}.dump();
        req.headers = {{"X-Vexa-Mode", mode}};
        req.quiet = std::chrono::seconds(20);
        auto r = svc.send(req);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json()["deliveries"][channel];
    }

    // A test sent to Telegram with every channel saved, and the receipt code
    // its message carried (empty when none arrived).
    static std::string telegram_test_code(ServiceProcess& svc, FakeDeliveryPeers& peers) {
        save(svc, every_channel(peers));
        EXPECT_EQ(test_send(svc, "telegram")["ok"], true);
        return peers.count() ? receipt_code_in(peers.seen().back().body) : std::string();
    }

    static Json dispatch(ServiceProcess& svc, const std::string& key, const std::string& severity,
                         const std::string& event_type, const Json& channels, int* status = nullptr,
                         const std::string& mode = "live") {
        Json body = {{"mode", "live"},
                     {"event_key", key},
                     {"event_type", event_type},
                     {"severity", severity},
                     {"title", "Vexa: spend warning"},
                     {"message", "API spend crossed your warning threshold this cycle."},
                     {"source_class", "api_verified"},
                     {"metric_scope", "global_budget"},
                     {"channels", channels},
                     {"cooldown_minutes", 360},
                     {"metadata", {{"spend_usd", 12.5}, {"warning_limit_usd", 10}}}};
        auto r = svc.post("/notifications/dispatch", body, mode);
        if (status) *status = r.status;
        return r.json();
    }

    static Json status_of(ServiceProcess& svc, const std::string& channel) {
        auto r = svc.get("/notifications/status");
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json()["channels"][channel];
    }

    static LoopbackCertificate* tls_;
};

LoopbackCertificate* Notifications::tls_ = nullptr;

struct WireCase {
    const char* channel;
    std::string path;  // where the fake must see the request
    std::function<void(const SeenRequest&)> check;
};

TEST_F(Notifications, EachChannelSpeaksItsProtocolWithAFreshCode) {
    FakeDeliveryPeers peers(tls_->cert, tls_->key);
    auto svc = start(peers);
    save(*svc, every_channel(peers));

    const WireCase cases[] = {
        {"telegram", "/tg/bot123:ENVTOKEN/sendMessage",
         [](const SeenRequest& r) {
             Json b = Json::parse(r.body);
             EXPECT_EQ(b["chat_id"], "424242");
             EXPECT_NE(b["text"].get<std::string>().find("Vexa test: channel"), std::string::npos);
         }},
        {"pushover", "/po/1/messages.json",
         [](const SeenRequest& r) {
             EXPECT_EQ(r.header("content-type"), "application/x-www-form-urlencoded");
             EXPECT_NE(r.body.find("token=apptoken1"), std::string::npos);
             EXPECT_NE(r.body.find("user=uQiRzpo4DXghDmr9QzzfQu27cmVRsG"), std::string::npos);
         }},
        {"ntfy", "/ntfy/",
         [](const SeenRequest& r) {
             EXPECT_EQ(r.header("authorization"), "Bearer tk_ntfytoken");
             EXPECT_EQ(Json::parse(r.body)["topic"], "vexa-alerts-k2j4h5");
         }},
        {"sms", "/tw/2010-04-01/Accounts/AC123/Messages.json",
         [](const SeenRequest& r) {
             EXPECT_EQ(r.header("authorization"), "Basic QUMxMjM6dHd0b2tlbg==");  // AC123:twtoken
             EXPECT_NE(r.body.find("To=%2B15551234567"), std::string::npos);
             EXPECT_NE(r.body.find("From=%2B15550001111"), std::string::npos);
         }},
        {"whatsapp", "/tw/2010-04-01/Accounts/AC123/Messages.json",
         [](const SeenRequest& r) {
             EXPECT_NE(r.body.find("To=whatsapp%3A%2B15557654321"), std::string::npos);
             EXPECT_NE(r.body.find("From=whatsapp%3A%2B15550002222"), std::string::npos);
         }},
        {"http_webhook", "/hook",
         [](const SeenRequest& r) {
             std::string ts = r.header("x-vexa-timestamp");
             ASSERT_FALSE(ts.empty());
             EXPECT_LT(std::abs(std::stoll(ts) - static_cast<long long>(std::time(nullptr))), 60);
             EXPECT_EQ(r.header("x-vexa-signature"), "sha256=" + hmac_hex(kWebhookSecret, ts + "." + r.body));
             Json b = Json::parse(r.body);
             EXPECT_EQ(b["schema"], "vexa.alert");
             EXPECT_EQ(b["version"], 1);
             EXPECT_EQ(b["event_type"], "test_warning_http_webhook");
             EXPECT_EQ(b["mode"], "live");
         }},
        {"slack", std::string("/slack/T0/B0/") + kSlackSecretPart,
         [](const SeenRequest& r) { EXPECT_TRUE(Json::parse(r.body)["text"].is_string()); }},
        {"discord", "/discord/api/webhooks/1/tok",
         [](const SeenRequest& r) {
             Json b = Json::parse(r.body);
             EXPECT_TRUE(b["content"].is_string());
             EXPECT_EQ(b["allowed_mentions"]["parse"], Json::array()) << "an alert never pings anyone";
         }},
    };
    std::set<std::string> codes;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        std::size_t before = peers.count();
        Json d = test_send(*svc, c.channel);
        EXPECT_EQ(d["ok"], true) << d.dump();
        EXPECT_EQ(d["provider_accepted"], true);
        EXPECT_EQ(d["status"], "provider_accepted");
        ASSERT_EQ(peers.count(), before + 1);
        SeenRequest seen = peers.seen().back();
        EXPECT_EQ(seen.method, "POST");
        EXPECT_EQ(seen.path, c.path);
        c.check(seen);
        std::string code = receipt_code_in(seen.body);
        ASSERT_EQ(code.size(), 6u) << seen.body;
        EXPECT_TRUE(codes.insert(code).second) << "every test carries a fresh code";

        auto ok = svc->post("/notifications/verify_receipt", {{"channel", c.channel}, {"code", code}}).json();
        EXPECT_EQ(ok["ok"], true) << ok.dump();
        auto again = svc->post("/notifications/verify_receipt", {{"channel", c.channel}, {"code", code}}).json();
        EXPECT_EQ(again["reason"], "no_pending_test") << "a code confirms once";
        Json st = status_of(*svc, c.channel);
        EXPECT_EQ(st["can_send"], true);
        EXPECT_EQ(st["last_user_confirmed"]["event_type"], "user_confirmed_receipt");
        EXPECT_EQ(st["last_sent"]["event_type"], std::string("test_warning_") + c.channel);
        EXPECT_EQ(st["last_sent"]["created_at"].get<std::string>().back(), 'Z');
    }
    Json tg = status_of(*svc, "telegram");
    EXPECT_EQ(tg["last_sent"]["recipient"], "···4242");
    EXPECT_EQ(status_of(*svc, "http_webhook")["signing_configured"], true);
}

TEST_F(Notifications, SenderSecretsAreSealedAndNeverAnsweredBack) {
    FakeDeliveryPeers peers;
    auto svc = start(peers);
    save(*svc, every_channel(peers));

    Json listed = svc->get("/notifications/secrets").json();
    for (const char* name : {"telegram_bot_token", "pushover_app_token", "ntfy_auth_token", "ntfy_server_url"})
        EXPECT_TRUE(listed["secrets"].contains(name)) << name;
    EXPECT_EQ(listed["secrets"]["telegram_bot_token"]["source"], "env");
    EXPECT_EQ(listed.dump().find("ENVTOKEN"), std::string::npos) << "an environment token is never answered either";

    auto saved = svc->post("/notifications/secrets/telegram_bot_token", {{"value", "999:SEALEDTOKENVALUE"}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.json()["ok"], true);
    EXPECT_EQ(saved.json()["detail"],
              "Saved to Vexa's sealed secret store on this computer. It is never shown again — replace or clear it any "
              "time.");
    Json after = svc->get("/notifications/secrets").json();
    EXPECT_EQ(after.dump().find("SEALEDTOKENVALUE"), std::string::npos);
    EXPECT_EQ(after["secrets"]["telegram_bot_token"]["source"], "saved");
    EXPECT_EQ(after["secrets"]["telegram_bot_token"]["fingerprint"].get<std::string>().rfind("hmac:", 0), 0u);

    Json d = test_send(*svc, "telegram");
    EXPECT_EQ(d["ok"], true) << d.dump();
    EXPECT_EQ(peers.seen().back().path, "/tg/bot999:SEALEDTOKENVALUE/sendMessage") << "the saved token overrides";
    EXPECT_EQ(svc->get("/notifications/status").body.find("SEALEDTOKENVALUE"), std::string::npos);
    for (const char* file : {"/vexa.db", "/vexa.db-wal"})
        EXPECT_EQ(vexa::test::read_bytes(svc->dir() + file).value_or("").find("SEALEDTOKENVALUE"), std::string::npos)
            << file;

    auto steering = svc->post("/notifications/secrets/telegram_bot_token", {{"value", "1:abc/../getMe?x="}});
    EXPECT_EQ(steering.status, 400) << "a token never changes the path it travels in";
    EXPECT_EQ(svc->post("/notifications/secrets/ntfy_server_url", {{"value", "file:///etc/passwd"}}).status, 400);
    EXPECT_EQ(svc->post("/notifications/secrets/smtp_password", {{"value", "x"}}).status, 404);
    vexa::test::Request del_unknown;
    del_unknown.method = "DELETE";
    del_unknown.path = "/notifications/secrets/openai_key";
    EXPECT_EQ(svc->send(del_unknown).status, 404);
    EXPECT_EQ(svc->post("/notifications/secrets/telegram_bot_token", {{"value", "1:DEMO"}}, "showcase").status, 403);

    vexa::test::Request del;
    del.method = "DELETE";
    del.path = "/notifications/secrets/telegram_bot_token";
    del.headers = {{"X-Vexa-Mode", "live"}};
    Json cleared = svc->send(del).json();
    EXPECT_EQ(cleared["ok"], true);
    EXPECT_EQ(cleared["secret"]["source"], "env");
    EXPECT_EQ(cleared["detail"], "Saved value cleared. A backend environment value is still set and now applies.");
}

TEST_F(Notifications, ChatWebhookAddressesAreSealedAndTheirMaskKeepsThem) {
    FakeDeliveryPeers peers(tls_->cert, tls_->key);
    auto svc = start(peers);
    save(*svc, every_channel(peers));

    auto settings = svc->get("/settings");
    EXPECT_EQ(settings.body.find(kSlackSecretPart), std::string::npos) << "GET /settings shows the mask only";
    Json wn = settings.json()["warning_notifications"];
    std::string mask = wn["channels"]["slack"]["recipient"];
    EXPECT_EQ(mask, peers.https_base().substr(0, 8) + "127.0.0.1/···" + std::string(kSlackSecretPart).substr(16));
    EXPECT_EQ(wn["slack_webhook_url"], mask);
    EXPECT_EQ(status_of(*svc, "slack")["recipient"], mask);

    save(*svc, wn);  // the record as read, masks and all
    Json d = test_send(*svc, "slack");
    EXPECT_EQ(d["ok"], true) << d.dump();
    EXPECT_EQ(peers.seen().back().path, std::string("/slack/T0/B0/") + kSlackSecretPart);
    EXPECT_EQ(svc->get("/notifications/status").body.find(kSlackSecretPart), std::string::npos);
    for (const char* file : {"/vexa.db", "/vexa.db-wal"})
        EXPECT_EQ(vexa::test::read_bytes(svc->dir() + file).value_or("").find(kSlackSecretPart), std::string::npos)
            << file;

    wn["channels"]["slack"]["recipient"] = "";
    wn["slack_webhook_url"] = "";
    save(*svc, wn);
    Json cleared = test_send(*svc, "slack");
    EXPECT_EQ(cleared["ok"], false);
    EXPECT_EQ(cleared["detail"], "Slack incoming webhook URL is missing.");
}

struct FailureCase {
    const char* name;
    CannedAnswer answer;
    const char* detail;
};

TEST_F(Notifications, FailuresNeverReadAsSuccess) {
    FakeDeliveryPeers peers(tls_->cert, tls_->key);
    auto svc = start(peers);
    save(*svc, every_channel(peers));
    const FailureCase cases[] = {
        {"unauthorized",
         {401, R"({"ok":false,"description":"Unauthorized"})"},
         "Telegram refused the credentials (HTTP 401). Telegram said: Unauthorized"},
        {"server error",
         {500, R"({"ok":false,"description":"Internal"})"},
         "Telegram answered HTTP 500; nothing was delivered. Telegram said: Internal"},
        {"refused in the body",
         {200, R"({"ok":false,"description":"Bad Request: chat not found"})"},
         "Telegram did not accept the message. Telegram said: Bad Request: chat not found"},
        {"stalled",
         {200, "", "application/json", true},
         "Telegram request failed: The request did not finish in time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers.answer("/sendMessage", c.answer);
        Json d = test_send(*svc, "telegram");
        EXPECT_EQ(d["ok"], false);
        EXPECT_EQ(d["provider_accepted"], false);
        EXPECT_EQ(d["status"], "failed");
        EXPECT_EQ(d["detail"], c.detail);
        Json st = status_of(*svc, "telegram");
        EXPECT_EQ(st["last_failure"]["detail"], c.detail);
        EXPECT_EQ(st["last_sent"], nullptr);
        auto verify = svc->post("/notifications/verify_receipt", {{"channel", "telegram"}, {"code", "000000"}}).json();
        EXPECT_EQ(verify["reason"], "no_pending_test") << "a failed test arms no code";
    }

    // The same HTTPS peer, from a service that does not trust its CA.
    auto untrusting = start(peers, false);
    save(*untrusting, every_channel(peers));
    std::size_t before = peers.count();
    Json d = test_send(*untrusting, "discord");
    EXPECT_EQ(d["ok"], false);
    EXPECT_EQ(d["detail"], "Discord request failed: The server's certificate is not trusted.");
    EXPECT_EQ(peers.count(), before) << "nothing is sent over an untrusted connection";
    EXPECT_EQ(status_of(*untrusting, "discord")["last_failure"]["status"], "failed");
}

TEST_F(Notifications, DemoModesAndTheMasterSwitchSendNothing) {
    FakeDeliveryPeers peers(tls_->cert, tls_->key);
    auto svc = start(peers);
    Json prefs = every_channel(peers);
    save(*svc, prefs, "showcase");
    save(*svc, prefs, "sandbox");
    // Every route a demo mode may not use refuses in one shape.
    struct Route {
        const char* method;
        std::string path;
        Json body;
    };
    const Route routes[] = {
        {"POST", "/notifications/test", {{"mode", "live"}, {"channel", "telegram"}}},
        {"POST", "/notifications/test", {{"mode", "live"}, {"channel", "sms"}}},
        {"POST",
         "/notifications/dispatch",
         {{"mode", "live"},
          {"event_key", "k1"},
          {"event_type", "global_budget_warning"},
          {"severity", "warning"},
          {"title", "Vexa: spend warning"},
          {"message", "API spend crossed your warning threshold this cycle."},
          {"channels", {"telegram", "sms"}}}},
        {"POST", "/notifications/verify_receipt", {{"channel", "telegram"}, {"code", "123456"}}},
        {"POST", "/notifications/telegram/detect_chat_id", Json::object()},
        {"POST", "/notifications/secrets/telegram_bot_token", {{"value", "123:abc"}}},
        {"DELETE", "/notifications/secrets/telegram_bot_token", nullptr},
        {"POST",
         "/notifications/web_push/subscribe",
         {{"subscription", {{"endpoint", "https://push.example/1"}, {"keys", {{"p256dh", "x"}, {"auth", "y"}}}}}}},
    };
    for (const char* mode : {"showcase", "sandbox"}) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(mode) + " " + route.method + " " + route.path);
            vexa::test::Request req;
            req.method = route.method;
            req.path = route.path;
            if (!route.body.is_null()) req.body = route.body.dump();
            req.headers = {{"X-Vexa-Mode", mode}, {"Content-Type", "application/json"}};
            auto r = svc->send(req);
            EXPECT_EQ(r.status, 403) << r.body;
            Json answer = Json::parse(r.body, nullptr, false);
            EXPECT_EQ(answer.value("ok", true), false) << r.body;
            EXPECT_FALSE(answer.value("detail", std::string()).empty()) << r.body;
        }
        vexa::test::Request status;
        status.path = "/notifications/status";
        status.headers = {{"X-Vexa-Mode", mode}};
        EXPECT_TRUE(svc->send(status).json()["channels"]["telegram"]["last_attempt"].is_null())
            << "a refused test records no attempt";
    }
    prefs["master_enabled"] = false;
    save(*svc, prefs);
    Json d = test_send(*svc, "telegram");
    EXPECT_EQ(d["ok"], false);
    EXPECT_EQ(d["detail"], "Alerts are off — sends are paused with the master switch.");
    int status = 0;
    dispatch(*svc, "k2", "warning", "global_budget_warning", {"telegram"}, &status);
    EXPECT_EQ(status, 409);
    // A test outside live mode in the body is refused too.
    prefs["master_enabled"] = true;
    save(*svc, prefs);
    auto r = svc->post("/notifications/test", {{"mode", "showcase"}, {"channel", "telegram"}});
    EXPECT_EQ(r.status, 403) << r.body;
    EXPECT_EQ(r.json()["detail"], "Outbound delivery is blocked outside live mode.");
    EXPECT_EQ(peers.count(), 0u) << "no fake saw any request";
    EXPECT_EQ(status_of(*svc, "telegram")["last_attempt"]["status"], "blocked");
}

TEST_F(Notifications, DispatchAppliesRoutesOncePerChannelAndHoldsItsCooldown) {
    FakeDeliveryPeers peers(tls_->cert, tls_->key);
    auto svc = start(peers);
    Json prefs = every_channel(peers);
    prefs["channels"]["telegram"]["severities"] = {"warning"};
    prefs["channels"]["pushover"]["severities"] = {"limit"};
    prefs["channels"]["ntfy"]["severities"] = {"enforcement"};
    prefs["channels"]["sms"]["enabled"] = false;
    save(*svc, prefs, "live", {{"budget_enforcement_enabled", true}});

    const Json channels = {"telegram", "pushover", "ntfy", "sms", "telegram"};
    Json first = dispatch(*svc, "live:warning:100:80:notifications", "warning", "global_budget_warning", channels);
    EXPECT_EQ(first["ok"], true) << first.dump();
    EXPECT_EQ(first["sent"], 1);
    EXPECT_EQ(first["results"]["pushover"]["status"], "skipped");
    EXPECT_EQ(first["results"]["sms"]["status"], "skipped");
    ASSERT_EQ(peers.count(), 1u) << "one message per channel per event";
    EXPECT_EQ(peers.seen()[0].path, "/tg/bot123:ENVTOKEN/sendMessage");
    EXPECT_EQ(Json::parse(peers.seen()[0].body)["text"],
              "Vexa: spend warning\nAPI spend crossed your warning threshold this cycle.");
    EXPECT_EQ(status_of(*svc, "telegram")["last_sent"]["status"], "delivery_unverified");

    Json again = dispatch(*svc, "live:warning:100:80:notifications", "warning", "global_budget_warning", channels);
    EXPECT_EQ(again["ok"], true);
    EXPECT_EQ(again["results"]["telegram"]["status"], "cooldown");
    EXPECT_EQ(peers.count(), 1u) << "inside its cooldown the dispatch sends nothing";
    Json tg = status_of(*svc, "telegram");
    EXPECT_EQ(tg["last_cooldown"]["status"], "cooldown");
    ASSERT_EQ(tg["active_cooldowns"].size(), 1u);
    EXPECT_EQ(tg["active_cooldowns"][0]["event_type"], "global_budget_warning");
    EXPECT_GT(tg["active_cooldowns"][0]["remaining_minutes"].get<int>(), 350);

    // An enforced budget limit is also an enforcement alert.
    Json limit = dispatch(*svc, "live:limit:100:80:notifications", "limit", "global_budget_limit_reached", channels);
    EXPECT_EQ(limit["sent"], 2) << limit.dump();
    EXPECT_EQ(limit["results"]["telegram"]["status"], "skipped");
    EXPECT_EQ(limit["results"]["pushover"]["status"], "delivery_unverified");
    EXPECT_EQ(limit["results"]["ntfy"]["status"], "delivery_unverified");
    EXPECT_EQ(peers.count(), 3u);

    // A failed send holds no cooldown: the next dispatch tries again.
    peers.answer("/1/messages.json", {500, "{}"});
    Json failed =
        dispatch(*svc, "live:limit:200:80:notifications", "limit", "global_budget_limit_reached", {"pushover"});
    EXPECT_EQ(failed["ok"], false);
    peers.clear_answers();
    Json retried =
        dispatch(*svc, "live:limit:200:80:notifications", "limit", "global_budget_limit_reached", {"pushover"});
    EXPECT_EQ(retried["results"]["pushover"]["status"], "delivery_unverified") << retried.dump();

    // Once the 360 minutes have passed, the same event sends again.
    svc->advance_clock(std::chrono::minutes(361));
    EXPECT_EQ(status_of(*svc, "telegram")["active_cooldowns"].size(), 0u);
    Json later = dispatch(*svc, "live:warning:100:80:notifications", "warning", "global_budget_warning", {"telegram"});
    EXPECT_EQ(later["results"]["telegram"]["status"], "delivery_unverified") << later.dump();
    EXPECT_EQ(peers.count(), 6u);
}

TEST_F(Notifications, AReceiptCodeEndsAfterFiveWrongTries) {
    FakeDeliveryPeers peers;
    auto svc = start(peers);
    const std::string code = telegram_test_code(*svc, peers);
    ASSERT_EQ(code.size(), 6u);
    std::string wrong = code == "111111" ? "222222" : "111111";

    auto verify = [&](const std::string& c) {
        return svc->post("/notifications/verify_receipt", {{"channel", "telegram"}, {"code", c}}).json();
    };
    EXPECT_EQ(verify("12a45")["reason"], "invalid_code");
    for (int left = 4; left >= 0; --left) {
        Json r = verify(wrong);
        EXPECT_EQ(r["reason"], "code_mismatch");
        EXPECT_EQ(r["tries_left"], left);
    }
    EXPECT_EQ(verify(code)["reason"], "no_pending_test") << "five wrong tries end the code";
    EXPECT_EQ(status_of(*svc, "telegram")["last_user_confirmed"], nullptr);
}

TEST_F(Notifications, AReceiptCodeEndsADayAfterItsTest) {
    FakeDeliveryPeers peers;
    auto svc = start(peers);
    const std::string code = telegram_test_code(*svc, peers);
    ASSERT_EQ(code.size(), 6u);
    svc->advance_clock(std::chrono::hours(24) + std::chrono::minutes(1));
    Json late = svc->post("/notifications/verify_receipt", {{"channel", "telegram"}, {"code", code}}).json();
    EXPECT_EQ(late["reason"], "no_pending_test") << late.dump();
    EXPECT_EQ(status_of(*svc, "telegram")["last_user_confirmed"], nullptr);
}

TEST_F(Notifications, TelegramChatIdDetectionNeverAnswersTheToken) {
    FakeDeliveryPeers peers;
    peers.answer("/getUpdates", {200, R"({"ok":true,"result":[
        {"update_id":1,"message":{"chat":{"id":4242,"type":"private","first_name":"Ada"}}},
        {"update_id":2,"message":{"chat":{"id":-1001,"type":"group","title":"Ops room"}}},
        {"update_id":3,"message":{"chat":{"id":4242,"type":"private","first_name":"Ada"}}}]})"});
    auto svc = start(peers);
    auto r = svc->post("/notifications/telegram/detect_chat_id", Json::object());
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.body.find("ENVTOKEN"), std::string::npos);
    Json list = r.json()["candidates"];
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], (Json{{"chat_id", "4242"}, {"type", "private"}, {"label", "Ada"}}));
    EXPECT_EQ(list[1], (Json{{"chat_id", "-1001"}, {"type", "group"}, {"label", "Ops room"}}));
    EXPECT_EQ(peers.seen().back().method, "GET");
    EXPECT_EQ(peers.seen().back().path.rfind("/tg/bot123:ENVTOKEN/getUpdates", 0), 0u);

    peers.answer("/getUpdates", {401, R"({"ok":false,"description":"Unauthorized"})"});
    auto refused = svc->post("/notifications/telegram/detect_chat_id", Json::object());
    EXPECT_EQ(refused.status, 502);
    EXPECT_EQ(refused.json()["detail"], "Telegram refused the bot token (HTTP 401).");

    auto no_token = start(peers, true, {"VEXA_TELEGRAM_BOT_TOKEN="});
    auto missing = no_token->post("/notifications/telegram/detect_chat_id", Json::object());
    EXPECT_EQ(missing.status, 409);
    EXPECT_EQ(missing.json()["detail"], "Set VEXA_TELEGRAM_BOT_TOKEN on the backend first.");
}

TEST_F(Notifications, WebPushGoesEncryptedToEverySubscriptionAndDropsGoneOnes) {
    ReportingProcess push({"node", VEXA_FAKE_PUSH_SERVICE});
    ASSERT_FALSE(push.ready().empty()) << "the node push service did not start (npm http_ece in web/)";
    Json ready = Json::parse(push.ready());
    FakeDeliveryPeers peers;
    auto svc = start(peers);
    save(*svc, {{"channels", {{"web_push", {{"enabled", true}}}}}});

    Json before = status_of(*svc, "web_push");
    std::string public_key = before["diagnostics"]["vapid_public_key"];
    EXPECT_EQ(public_key.size(), 87u) << "a base64url P-256 point";
    EXPECT_EQ(before["can_send"], false) << "no browser is subscribed yet";

    std::map<int, std::string> fingerprints;
    for (int status : {201, 410}) {
        Json sub = ready["subscriptions"][std::to_string(status)];
        auto r = svc->post("/notifications/web_push/subscribe", {{"subscription", sub}, {"ua", "test"}});
        ASSERT_EQ(r.status, 200) << r.body;
        fingerprints[status] = r.json()["fingerprint"];
        EXPECT_EQ(fingerprints[status].size(), 12u);
    }
    EXPECT_EQ(
        svc->post("/notifications/web_push/subscribe", {{"subscription", ready["subscriptions"]["201"]}}, "showcase")
            .status,
        403);
    EXPECT_EQ(status_of(*svc, "web_push")["subscription_count"], 2);

    Json d = test_send(*svc, "web_push");
    EXPECT_EQ(d["ok"], true) << d.dump();
    EXPECT_EQ(d["diagnostics"]["accepted_endpoint_fingerprints"], Json::array({fingerprints[201]}));
    for (int i = 0; i < 2; ++i) {
        Json m = push.next().value_or(Json());
        ASSERT_TRUE(m.is_object()) << "the push service reported nothing";
        EXPECT_TRUE(m["vapid"]["ok"].get<bool>()) << m["vapid"].dump();
        EXPECT_EQ(m["vapid"]["k"], public_key);
        Json alert = Json::parse(m["plaintext"].get<std::string>(), nullptr, false);
        EXPECT_EQ(alert["schema"], "vexa.alert") << m.dump();
        EXPECT_EQ(alert["event_type"], "test_warning_web_push");
        EXPECT_EQ(receipt_code_in(alert["message"]).size(), 6u);
    }
    Json after = status_of(*svc, "web_push");
    EXPECT_EQ(after["subscription_count"], 1) << "the 410 subscription is dropped";
    EXPECT_EQ(after["diagnostics"]["accepted_endpoint_fingerprints"], Json::array({fingerprints[201]}));

    auto gone =
        svc->post("/notifications/web_push/unsubscribe", {{"endpoint", ready["subscriptions"]["201"]["endpoint"]}});
    EXPECT_EQ(gone.json()["removed"], true);
    EXPECT_EQ(test_send(*svc, "web_push")["detail"], "No browser is subscribed to Web Push.");
}

// A subscription no message could be encrypted to is refused, never stored
// or counted; the service's own public key is a valid P-256 point.
TEST_F(Notifications, WebPushRefusesKeysNoMessageCanBeEncryptedTo) {
    FakeDeliveryPeers peers;
    auto svc = start(peers);
    const std::string point = status_of(*svc, "web_push")["diagnostics"]["vapid_public_key"];
    const std::string auth = "AAECAwQFBgcICQoLDA0ODw";  // 16 bytes
    struct Case {
        const char* name;
        std::string p256dh, auth;
        const char* refusal;  // nullptr: accepted
    };
    const Case cases[] = {
        {"off the curve", "BA" + std::string(85, 'B'), auth, "p256dh key is not a P-256 public key"},
        {"compressed point", "Aw" + point.substr(2, 41), auth, "p256dh key is not a P-256 public key"},
        {"too short", point.substr(0, 40), auth, "p256dh key is not a P-256 public key"},
        {"short auth secret", point, "AAECAwQFBgcICQoLDA0O", "auth secret must be 16 bytes"},
        {"a valid subscription", point, auth, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json sub = {{"endpoint", "https://push.example/send/" + std::to_string(++n)},
                    {"keys", {{"p256dh", c.p256dh}, {"auth", c.auth}}}};
        auto r = svc->post("/notifications/web_push/subscribe", {{"subscription", sub}});
        if (c.refusal) {
            EXPECT_EQ(r.status, 400) << r.body;
            EXPECT_NE(r.json().value("detail", std::string()).find(c.refusal), std::string::npos) << r.body;
        } else {
            EXPECT_EQ(r.status, 200) << r.body;
        }
    }
    EXPECT_EQ(status_of(*svc, "web_push")["subscription_count"], 1);
}

TEST_F(Notifications, EmailGoesThroughSmtpWithStartTlsAndCarriesTheCode) {
    ReportingProcess smtp(
        {"/usr/bin/python3", VEXA_FAKE_SMTP, "--mode", "starttls", "--cert", tls_->cert, "--key", tls_->key});
    ASSERT_FALSE(smtp.ready().empty()) << "the aiosmtpd mail server did not start";
    FakeDeliveryPeers peers;
    auto svc = start(peers, true,
                     {"VEXA_SMTP_HOST=127.0.0.1", "VEXA_SMTP_PORT=" + smtp.ready(), "VEXA_SMTP_USERNAME=mailer",
                      "VEXA_SMTP_PASSWORD=s3cret-pass", "VEXA_SMTP_FROM=alerts@vexa.example"});
    save(*svc, {{"channels", {{"email", {{"enabled", true}, {"recipient", "ops@example.com"}}}}}});
    EXPECT_EQ(status_of(*svc, "email")["configured"], true);

    Json d = test_send(*svc, "email");
    EXPECT_EQ(d["ok"], true) << d.dump();
    Json message;
    for (Json e = smtp.next().value_or(Json()); e.is_object(); e = smtp.next(std::chrono::seconds(2)).value_or(Json()))
        if (e["event"] == "message") message = e;
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message["rcpt_tos"], Json::array({"ops@example.com"}));
    EXPECT_TRUE(message["tls"].get<bool>());
    EXPECT_TRUE(message["authenticated"].get<bool>());
    EXPECT_EQ(message["headers"]["Subject"], "Vexa test: channel");
    std::string code = receipt_code_in(message["body"]);
    ASSERT_EQ(code.size(), 6u) << message["body"];
    EXPECT_EQ(svc->post("/notifications/verify_receipt", {{"channel", "email"}, {"code", code}}).json()["ok"], true);
    EXPECT_EQ(status_of(*svc, "email")["last_sent"]["recipient"], "o···@example.com");

    auto missing = start(peers, true, {"VEXA_SMTP_HOST=127.0.0.1"});
    save(*missing, {{"channels", {{"email", {{"enabled", true}, {"recipient", "ops@example.com"}}}}}});
    Json st = status_of(*missing, "email");
    EXPECT_EQ(st["configured"], false);
    EXPECT_EQ(st["missing_fields"], Json::array({"sender"}));
}

}  // namespace
