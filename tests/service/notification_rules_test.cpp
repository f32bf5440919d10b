// The pure rules of alert delivery: reading the preferences record, the
// destination checks and masks, and the webhook signature.
#include <gtest/gtest.h>

#include "notifications/destinations.hpp"
#include "notifications/http_channels.hpp"
#include "notifications/message.hpp"
#include "notifications/preferences.hpp"
#include "notifications/sender_setup.hpp"

namespace {

namespace nt = vexa::service::notifications;
using Json = nlohmann::json;
using nt::Channel;
using nt::Severity;

// Each record passes through read_notification_prefs and only the Telegram entry is compared, so
// the rows show how one channel's settings are resolved. A value under "channels" beats the flat
// telegram_ keys, and the chat id is trimmed, so "  4242 " is read as "4242".
TEST(NotificationRules, PreferencesReadChannelEntriesThenFlatKeys) {
    struct Case {
        const char* name;
        Json record;
        bool enabled;
        std::string recipient;
        std::vector<Severity> severities;
    };
    // Vectors are compared element by element, so a record with no usable severities list must
    // give this whole set in the order of kAllSeverities.
    const std::vector<Severity> all(nt::kAllSeverities.begin(), nt::kAllSeverities.end());
    // A missing list and an empty list mean different things: the first routes every severity, the
    // second routes none. {"Limit", "warning", "bogus"} becomes {Warning, Limit}: letter case is
    // ignored, the unknown name is dropped, and the result does not keep the order of the input.
    const Case cases[] = {
        {"nothing", Json::object(), false, "", all},
        {"flat keys only", {{"telegram_enabled", true}, {"telegram_chat_id", "  4242 "}}, true, "4242", all},
        {"the entry wins over flat keys",
         {{"telegram_chat_id", "1"}, {"channels", {{"telegram", {{"enabled", true}, {"recipient", "2"}}}}}},
         true,
         "2",
         all},
        {"severities normalised in order",
         {{"channels", {{"telegram", {{"severities", {"Limit", "warning", "bogus"}}}}}}},
         false,
         "",
         {Severity::Warning, Severity::Limit}},
        {"an empty route list stays empty",
         {{"channels", {{"telegram", {{"severities", Json::array()}}}}}},
         false,
         "",
         {}},
        {"a route that is not a list is every category",
         {{"channels", {{"telegram", {{"severities", "all"}}}}}},
         false,
         "",
         all},
    };
    for (const auto& c : cases) {
        auto p = nt::read_notification_prefs(c.record);
        const auto& tg = p.of(Channel::Telegram);
        EXPECT_EQ(tg.enabled, c.enabled) << c.name;
        EXPECT_EQ(tg.recipient, c.recipient) << c.name;
        EXPECT_EQ(tg.severities, c.severities) << c.name;
    }
    EXPECT_TRUE(nt::read_notification_prefs(Json::object()).master_enabled) << "absent counts as on";
    EXPECT_FALSE(nt::read_notification_prefs({{"master_enabled", false}}).master_enabled);
    // A null record is accepted too, and include_reset is then on by default.
    EXPECT_TRUE(nt::read_notification_prefs(nullptr).content.include_reset);
}

TEST(NotificationRules, DestinationChecksAndMasks) {
    struct UrlCase {
        const char* url;
        nt::UrlRule rule;
        bool ok;
    };
    const UrlCase urls[] = {
        {"https://hooks.slack.com/services/T/B/x", nt::UrlRule::HttpsOnly, true},
        {"http://hooks.slack.com/services/T/B/x", nt::UrlRule::HttpsOnly, false},
        {"http://127.0.0.1:8080/hook", nt::UrlRule::HttpsOrPrivateHttp, true},
        {"http://192.168.1.4/hook", nt::UrlRule::HttpsOrPrivateHttp, true},
        {"http://172.32.0.1/hook", nt::UrlRule::HttpsOrPrivateHttp, false},
        {"http://example.com/hook", nt::UrlRule::HttpsOrPrivateHttp, false},
        {"https://user:pw@example.com/hook", nt::UrlRule::HttpOrHttps, false},
        {"ftp://example.com/", nt::UrlRule::HttpOrHttps, false},
        {"https://exa mple.com/", nt::UrlRule::HttpOrHttps, false},
        {"", nt::UrlRule::HttpOrHttps, false},
    };
    for (const auto& c : urls) EXPECT_EQ(nt::http_url_check(c.url, c.rule), c.ok) << c.url;

    // A mask keeps enough to recognise a destination: the first letter and domain of a mail
    // address, the last four characters of a number, the host and last four of a URL. "4242" is
    // only four characters long, so keeping its last four would show it whole; it becomes dots
    // alone. An empty recipient stays empty.
    const std::pair<const char*, const char*> masks[] = {
        {"ada@example.com", "a···@example.com"},
        {"+15551234567", "···4567"},
        {"https://hooks.slack.com/services/T/B/abcdWXYZ", "https://hooks.slack.com/···WXYZ"},
        {"4242", "···"},
        {"", ""},
    };
    for (const auto& [in, out] : masks) EXPECT_EQ(nt::mask_recipient(in), out) << in;
}

TEST(NotificationRules, WebhookSignatureIsHmacOfTimestampDotBody) {
    // Known answer (Python's hmac): HMAC-SHA256 under "key" of "1700000000.{}".
    EXPECT_EQ(nt::webhook_signature("key", "1700000000", "{}"),
              "sha256=9d713ed406bb7076d4123f0dc2c39d2df5c654ed4b0cd56b52c8b4c940bd63ae");
}

// The timestamp belongs to the signature: a webhook without a secret is
// posted with neither header.
TEST(NotificationRules, OnlyASignedWebhookPostCarriesItsTimestamp) {
    nt::AlertMessage m;
    m.alert = {{"schema", "vexa.alert"}};
    struct Case {
        const char* secret;
        bool signed_post;
    };
    for (const Case& c : {Case{"", false}, Case{"whsec-1", true}}) {
        SCOPED_TRACE(c.secret);
        nt::SenderSetup setup;
        setup.webhook_secret = c.secret;
        auto r = nt::channel_request(Channel::Webhook, setup, "https://hooks.example/in", m, 1'700'000'000);
        // Returns a pointer into r.headers, so it is valid only while r lives, and null when the
        // name is absent. The comparison is case-sensitive.
        auto header = [&](const char* name) -> const std::string* {
            for (const auto& [k, v] : r.headers)
                if (k == name) return &v;
            return nullptr;
        };
        // These must be ASSERTs: the block below dereferences both lookups, which would be null
        // pointers if a header were missing.
        ASSERT_EQ(header("X-Vexa-Timestamp") != nullptr, c.signed_post);
        ASSERT_EQ(header("X-Vexa-Signature") != nullptr, c.signed_post);
        if (c.signed_post) {
            EXPECT_EQ(*header("X-Vexa-Timestamp"), "1700000000");
            // The expected value is computed over r.body as it will be posted, so signing one
            // serialisation of the alert and sending another would fail here.
            EXPECT_EQ(*header("X-Vexa-Signature"), nt::webhook_signature(c.secret, "1700000000", r.body));
        }
    }
}

}  // namespace
