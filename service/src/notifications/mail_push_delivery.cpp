#include "notifications/mail_push_delivery.hpp"

#include <charconv>

#include "agent_activity/text_rules.hpp"
#include "core/log.hpp"
#include "crypto/secret_box.hpp"
#include "notifications/smtp_mail.hpp"
#include "notifications/store.hpp"
#include "notifications/web_push.hpp"
#include "support/environment.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

constexpr std::string_view kKeyScope = "device";
constexpr std::string_view kKeyName = "web_push_vapid_key";
constexpr int kPushTtlSeconds = 24 * 60 * 60;
constexpr std::size_t kPushMessageChars = 400;  // what a browser notification shows of the body

std::optional<VapidKey> env_key() {
    VapidKey k{trimmed_environment_value("VEXA_WEB_PUSH_VAPID_PRIVATE_KEY"),
               trimmed_environment_value("VEXA_WEB_PUSH_VAPID_PUBLIC_KEY")};
    if (k.private_key.empty() || k.public_key.empty()) return std::nullopt;
    return k;
}

Result<std::optional<VapidKey>> stored_key(Tx& tx, const SecretBox& box) {
    if (auto k = env_key()) return k;
    VEXA_ASSIGN_OR_RETURN(auto sealed, get_sealed(tx, box, kKeyScope, kKeyName));
    if (!sealed) return std::optional<VapidKey>{};
    Json j = Json::parse(sealed->plain, nullptr, false);
    if (!j.is_object() || !j["private_key"].is_string() || !j["public_key"].is_string())
        return fail(ErrorKind::Other, "the stored Web Push key is unreadable");
    return std::optional<VapidKey>(VapidKey{j["private_key"].get<std::string>(), j["public_key"].get<std::string>()});
}

std::string push_subject() {
    std::string s = trimmed_environment_value("VEXA_WEB_PUSH_VAPID_SUBJECT");
    return s.empty() ? "mailto:alerts@vexa-monitor.localhost" : s;
}

// The alert record as a push carries it: the body cut to what is shown, so
// any alert fits one push record.
std::string push_payload(const AlertMessage& m) {
    Json a = m.alert;
    a["message"] = agent_activity::cut_text(m.body, kPushMessageChars);
    return a.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

Result<void> ensure_web_push_key(Database& db, const SecretBox& box, std::int64_t now_ms) {
    if (env_key()) return {};
    VEXA_ASSIGN_OR_RETURN(auto present, db.read([&](Tx& tx) { return get_sealed(tx, box, kKeyScope, kKeyName); }));
    if (present) return {};
    return db.write([&](Tx& tx) -> Result<void> {
        VEXA_ASSIGN_OR_RETURN(auto again, get_sealed(tx, box, kKeyScope, kKeyName));
        if (again) return {};
        VEXA_ASSIGN_OR_RETURN(VapidKey key, generate_vapid_key());
        Json plain = {{"private_key", key.private_key}, {"public_key", key.public_key}};
        return put_sealed(tx, box, kKeyScope, kKeyName, plain.dump(), key.public_key, now_ms);
    });
}

Result<std::string> web_push_public_key(Tx& tx) {
    if (auto k = env_key()) return k->public_key;
    VEXA_ASSIGN_OR_RETURN(auto shown, sealed_shown(tx, kKeyScope, kKeyName));
    return shown.value_or(std::string());
}

SendOutcome send_email(const SenderSetup& setup, const std::string& to, const AlertMessage& m) {
    SmtpServer server;
    server.host = setup.smtp_host;
    unsigned port = 0;
    auto [end, ec] = std::from_chars(setup.smtp_port.data(), setup.smtp_port.data() + setup.smtp_port.size(), port);
    if (ec != std::errc() || end != setup.smtp_port.data() + setup.smtp_port.size() || port == 0 || port > 65535)
        return SendOutcome{false, 0, "Email failed: the SMTP port is not a port number.", {}};
    server.port = static_cast<std::uint16_t>(port);
    server.security = setup.smtp_transport;
    server.username = setup.smtp_username;
    server.password = setup.smtp_password;
    server.from = setup.smtp_from;
    auto sent = send_mail(server, MailMessage{to, m.title, m.body}, std::chrono::seconds(10), setup.own_listener);
    if (!sent) return SendOutcome{false, 0, "Email failed: " + sent.error().message, {}};
    return SendOutcome{true, 0, "The mail server accepted the message — delivery is not proven until you see it", {}};
}

SendOutcome send_web_push_all(Database& db, const SecretBox& box, AppMode mode, const AlertMessage& m,
                              const outbound::OwnListener& own, std::int64_t now_ms) {
    struct Loaded {
        std::optional<VapidKey> key;
        std::vector<StoredSubscription> subs;
    };
    auto load = [&] {
        return db.read([&](Tx& tx) -> Result<Loaded> {
            Loaded l;
            VEXA_ASSIGN_OR_RETURN(l.key, stored_key(tx, box));
            VEXA_ASSIGN_OR_RETURN(l.subs, list_subscriptions(tx, box, mode));
            return l;
        });
    };
    auto loaded = load();
    // The key is made on first need only; once it exists the read above is all a send costs.
    if (loaded && !loaded->key) {
        if (auto made = ensure_web_push_key(db, box, now_ms); !made)
            return SendOutcome{false, 0, "Web Push failed: the push key could not be made.", {}};
        loaded = load();
    }
    if (!loaded || !loaded->key) return SendOutcome{false, 0, "Web Push failed: the push key is unreadable.", {}};
    if (loaded->subs.empty()) return SendOutcome{false, 0, "No browser is subscribed to Web Push.", {}};

    const std::string payload = push_payload(m), subject = push_subject();
    SendOutcome o;
    int gone = 0;
    std::string last_failure;
    for (const auto& stored : loaded->subs) {
        Json j = Json::parse(stored.sealed_json, nullptr, false);
        PushSubscription sub{j.value("endpoint", std::string()), j["keys"].value("p256dh", std::string()),
                             j["keys"].value("auth", std::string())};
        auto sent = send_web_push(sub, *loaded->key, subject, payload, kPushTtlSeconds, own);
        if (!sent) {
            last_failure = sent.error().message;
            continue;
        }
        o.http_status = sent->status;
        if (sent->delivered()) {
            o.accepted_fingerprints.push_back(stored.fingerprint);
        } else if (sent->subscription_gone) {
            ++gone;
            last_failure = sent->detail;
            if (!db.write([&](Tx& tx) { return delete_subscription(tx, mode, stored.fingerprint); }))
                log_line("a gone push subscription could not be dropped");
        } else {
            last_failure = sent->detail + " (HTTP " + std::to_string(sent->status) + ")";
        }
    }
    const std::size_t total = loaded->subs.size();
    std::string gone_note =
        gone ? " " + std::to_string(gone) + " subscription(s) no longer exist and were removed." : "";
    if (o.accepted_fingerprints.empty()) {
        o.detail = "Web Push failed: " + last_failure + gone_note;
        return o;
    }
    o.accepted = true;
    o.detail = "The push service accepted the message for " + std::to_string(o.accepted_fingerprints.size()) + " of " +
               std::to_string(total) + " browser(s) — push acceptance is not display or read proof" + gone_note;
    return o;
}

}  // namespace vexa::service::notifications
