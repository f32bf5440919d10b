#include "notifications/notification_service.hpp"

#include <sodium.h>

#include <algorithm>

#include "core/log.hpp"
#include "crypto/secret_box.hpp"
#include "notifications/delivery.hpp"
#include "notifications/destinations.hpp"
#include "notifications/mail_push_delivery.hpp"
#include "notifications/receipts.hpp"
#include "notifications/sender_secrets.hpp"
#include "notifications/status.hpp"
#include "notifications/vapid.hpp"
#include "notifications/web_push.hpp"
#include "settings/settings_service.hpp"
#include "stats/row_sums.hpp"
#include "storage/database.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

constexpr const char* kLiveOnlySecrets =
    "Sender setup is live-mode only — demo modes never touch real sender credentials.";
constexpr const char* kSavedSecret =
    "Saved to Vexa's sealed secret store on this computer. It is never shown again — replace or clear it any time.";

std::optional<std::string> text_member(const Json& body, const char* key) {
    if (!body.contains(key) || !body[key].is_string()) return std::nullopt;
    return std::string(trim_ascii_whitespace(body[key].get<std::string>()));
}

std::string receipt_hint(Channel c) { return takes_receipts(c) ? " Enter the 6-digit code below to confirm." : ""; }

Json delivery_answer(Channel c, AppMode mode, bool ok, const std::string& status, const std::string& detail,
                     Json diagnostics, const Json& event) {
    Json one = {{"ok", ok},
                {"provider_accepted", ok},
                {"status", status},
                {"detail", detail},
                {"diagnostics", std::move(diagnostics)},
                {"event", event}};
    return Json{{"ok", ok},
                {"mode", app_mode_word(mode)},
                {"channel", channel_word(c)},
                {"deliveries", {{std::string(channel_word(c)), std::move(one)}}}};
}

Json candidate_json(const ChatCandidate& c) { return {{"chat_id", c.chat_id}, {"type", c.type}, {"label", c.label}}; }

bool bounded_text(const Json& body, const char* key, std::size_t max, std::string& out, bool required) {
    if (!body.contains(key) || body[key].is_null()) return !required;
    if (!body[key].is_string()) return false;
    out = std::string(trim_ascii_whitespace(body[key].get<std::string>()));
    return out.size() <= max && (!required || !out.empty());
}

std::string endpoint_fingerprint(std::string_view endpoint) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(endpoint.data()), endpoint.size());
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, 12);
}

bool base64url_text(const Json& v, std::size_t max) {
    if (!v.is_string()) return false;
    const auto& s = v.get_ref<const std::string&>();
    if (s.empty() || s.size() > max) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return is_ascii_alnum(c) || c == '-' || c == '_' || c == '='; });
}

}  // namespace

Result<ModePrefs> read_mode_prefs(Tx& tx, SettingsService& settings, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto stored, settings.stored(tx, mode));
    ModePrefs m;
    m.prefs = read_notification_prefs(stored->value("warning_notifications", Json::object()));
    m.enforcement_enabled = stored->value("budget_enforcement_enabled", false) == true;
    return m;
}

Reply NotificationService::status(AppMode mode) {
    // Pages subscribe with the key's public half, so it exists before any subscription.
    if (!web_push_key_made_.load()) {
        if (ensure_web_push_key(db_, box_, clock_.wall_ms())) web_push_key_made_.store(true);
        else log_line("the Web Push key could not be made");
    }
    auto r = db_.read([&](Tx& tx) -> Result<Json> {
        VEXA_ASSIGN_OR_RETURN(ModePrefs l, read_mode_prefs(tx, settings_, mode));
        return notification_status(tx, box_, mode, l.prefs, own_, clock_.wall_ms());
    });
    if (!r) {
        log_line("notification status read failed");
        return reply_storage_failure();
    }
    return reply_ok(std::move(*r));
}

Reply NotificationService::secrets(AppMode mode) {
    auto r = db_.read([&](Tx& tx) { return sender_secret_status(tx, box_); });
    if (!r) return reply_storage_failure(r.error());
    Json body = std::move(*r);
    body["mode"] = app_mode_word(mode);
    // Demo modes read the status but can change nothing.
    body["editable"] = mode == AppMode::Live;
    return reply_ok(std::move(body));
}

Reply NotificationService::save_secret(AppMode mode, const std::string& name, const Json& body) {
    const SenderSecretSpec* spec = find_sender_secret(name);
    if (!spec) return reply_error(404, "No sender secret of this name.");
    if (mode != AppMode::Live) return live_only_refusal(kLiveOnlySecrets);
    if (!body.contains("value") || !body["value"].is_string())
        return reply_with(400, {{"ok", false}, {"detail", "value must be text."}});
    std::string value(trim_ascii_whitespace(body["value"].get<std::string>()));
    if (value.size() > 1 && !spec->secret && value.back() == '/') value.pop_back();
    if (auto refusal = sender_secret_refusal(*spec, value, own_))
        return reply_with(400, {{"ok", false}, {"detail", *refusal}});
    auto r = db_.write([&](Tx& tx) -> Result<Json> {
        VEXA_TRY(save_sender_secret(tx, box_, *spec, value, clock_.wall_ms()));
        return sender_secret_record(tx, box_, *spec);
    });
    if (!r) return reply_storage_failure(r.error());
    return reply_ok({{"ok", true}, {"detail", kSavedSecret}, {"secret", std::move(*r)}});
}

Reply NotificationService::clear_secret(AppMode mode, const std::string& name) {
    const SenderSecretSpec* spec = find_sender_secret(name);
    if (!spec) return reply_error(404, "No sender secret of this name.");
    if (mode != AppMode::Live) return live_only_refusal(kLiveOnlySecrets);
    auto r = db_.write([&](Tx& tx) -> Result<std::pair<bool, Json>> {
        VEXA_ASSIGN_OR_RETURN(bool removed, clear_sender_secret(tx, *spec));
        VEXA_ASSIGN_OR_RETURN(Json record, sender_secret_record(tx, box_, *spec));
        return std::make_pair(removed, std::move(record));
    });
    if (!r) return reply_storage_failure(r.error());
    std::string detail = r->second["source"] == "env"
                             ? "Saved value cleared. A backend environment value is still set and now applies."
                         : r->first ? "Saved value cleared."
                                    : "No saved value to clear.";
    return reply_ok({{"ok", true}, {"removed", r->first}, {"detail", detail}, {"secret", std::move(r->second)}});
}

Reply NotificationService::test(AppMode mode, const Json& body) {
    std::string word = text_member(body, "channel").value_or("email");
    auto channel = parse_channel(word);
    if (!channel) return reply_error(400, "channel names no delivery channel.");
    const Channel c = *channel;
    // A demo mode, or a test asked for one, sends nothing and records nothing.
    if (mode != AppMode::Live || text_member(body, "mode").value_or("live") != "live")
        return live_only_refusal(kBlockedOutsideLive);

    struct Prepared {
        NotificationPrefs prefs;
        SenderSetup setup;
        Destination dest;
        std::optional<std::string> refusal;
    };
    auto prepared = db_.read([&](Tx& tx) -> Result<Prepared> {
        VEXA_ASSIGN_OR_RETURN(ModePrefs l, read_mode_prefs(tx, settings_, mode));
        Prepared p{l.prefs, {}, {}, std::nullopt};
        VEXA_ASSIGN_OR_RETURN(p.setup, load_sender_setup(tx, box_, own_));
        VEXA_ASSIGN_OR_RETURN(p.dest, resolve_destination(tx, box_, mode, c, p.prefs));
        VEXA_ASSIGN_OR_RETURN(auto subs, subscription_fingerprints(tx, mode));
        p.refusal = send_refusal(mode, p.prefs);
        if (!p.refusal) p.refusal = channel_refusal(c, p.prefs, p.setup, p.dest, static_cast<int>(subs.size()));
        return p;
    });
    if (!prepared) return reply_storage_failure(prepared.error());

    const std::int64_t now = clock_.wall_ms();
    const std::string code = new_receipt_code();
    AlertMessage m = test_message(c, prepared->prefs.content, code, now);
    DeliveryEvent e;
    e.channel = std::string(channel_word(c));
    e.event_key = m.event_key;
    e.event_type = m.event_type;
    e.severity = m.severity;
    e.recipient = prepared->dest.masked;
    e.destination_key = prepared->dest.key;
    e.created_ms = now;
    if (prepared->refusal) {
        e.status = "blocked";
        e.detail = *prepared->refusal;
        auto id = db_.write([&](Tx& tx) { return insert_event(tx, mode, e); });
        if (!id) return reply_storage_failure(id.error());
        e.id = *id;
        return reply_ok(delivery_answer(c, mode, false, e.status, e.detail, Json::object(), event_json(e, mode)));
    }
    e.status = "sending";
    e.detail = "Sending the test message.";
    auto id = db_.write([&](Tx& tx) { return insert_event(tx, mode, e); });
    if (!id) return reply_storage_failure(id.error());
    e.id = *id;

    SendOutcome o = send_on_channel(db_, box_, mode, c, prepared->setup, prepared->dest, m, now);
    e.status = o.accepted ? "provider_accepted" : "failed";
    e.detail = o.accepted ? sentence(o.detail) + receipt_hint(c) : o.detail;
    if (o.accepted) e.sent_ms = clock_.wall_ms();
    auto finished = db_.write([&](Tx& tx) -> Result<void> {
        VEXA_TRY(finish_event(tx, e.id, e.status, e.detail, e.sent_ms));
        if (o.accepted) VEXA_TRY(arm_receipt(tx, box_, mode, c, code, now));
        return {};
    });
    if (!finished) return reply_storage_failure(finished.error());
    Json diagnostics = {{"http_status", o.http_status}, {"receipt_code_sent", o.accepted}};
    if (c == Channel::WebPush) diagnostics["accepted_endpoint_fingerprints"] = o.accepted_fingerprints;
    if (o.accepted) diagnostics["receipt_expires_at"] = iso_utc_ms(now + kReceiptLifetimeMs);
    return reply_ok(
        delivery_answer(c, mode, o.accepted, e.status, e.detail, std::move(diagnostics), event_json(e, mode)));
}

Reply NotificationService::verify_receipt(AppMode mode, const Json& body) {
    auto channel = parse_channel(text_member(body, "channel").value_or(""));
    if (!channel) return reply_error(400, "channel names no delivery channel.");
    if (mode != AppMode::Live)
        return live_only_refusal("Receipt verification is live-mode only.", {{"reason", "live_only"}});
    std::string code = text_member(body, "code").value_or("");
    bool six_digits = code.size() == 6 && std::all_of(code.begin(), code.end(), is_ascii_digit);
    if (!six_digits)
        return reply_ok(
            {{"ok", false}, {"reason", "invalid_code"}, {"detail", "Enter the 6-digit code shown on your device."}});
    const Channel c = *channel;
    const std::int64_t now = clock_.wall_ms();
    auto r = db_.write([&](Tx& tx) -> Result<Json> {
        VEXA_ASSIGN_OR_RETURN(ReceiptCheck check, check_receipt(tx, box_, mode, c, code, now));
        switch (check.outcome) {
            case ReceiptOutcome::NoPending:
                return Json{{"ok", false},
                            {"reason", "no_pending_test"},
                            {"detail", "Send a test first, then enter the code you receive."}};
            case ReceiptOutcome::Mismatch:
                return Json{{"ok", false},
                            {"reason", "code_mismatch"},
                            {"tries_left", check.tries_left},
                            {"detail", check.tries_left > 0
                                           ? "That code doesn't match the latest test."
                                           : "That code doesn't match; the test code has ended. Send a new test."}};
            case ReceiptOutcome::Confirmed: break;
        }
        VEXA_ASSIGN_OR_RETURN(ModePrefs l, read_mode_prefs(tx, settings_, mode));
        VEXA_ASSIGN_OR_RETURN(Destination d, resolve_destination(tx, box_, mode, c, l.prefs));
        DeliveryEvent e;
        e.channel = std::string(channel_word(c));
        e.event_key = "receipt:" + e.channel + ":" + std::to_string(now);
        e.event_type = "user_confirmed_receipt";
        e.severity = "warning";
        e.status = "confirmed";
        e.detail = "You confirmed seeing the test message. Provider delivery/read proof is unavailable.";
        e.recipient = d.masked;
        e.destination_key = d.key;
        e.created_ms = now;
        e.sent_ms = now;
        VEXA_ASSIGN_OR_RETURN(e.id, insert_event(tx, mode, e));
        return Json{{"ok", true}, {"reason", "confirmed"}, {"detail", e.detail}, {"event", event_json(e, mode)}};
    });
    if (!r) return reply_storage_failure(r.error());
    return reply_ok(std::move(*r));
}

Reply NotificationService::detect_telegram_chat(AppMode mode) {
    if (mode != AppMode::Live)
        return live_only_refusal("Chat id detection is live-mode only.", {{"candidates", Json::array()}});
    auto setup = db_.read([&](Tx& tx) { return load_sender_setup(tx, box_, own_); });
    if (!setup) return reply_storage_failure(setup.error());
    if (setup->telegram_bot_token.empty())
        return reply_with(409, {{"ok", false},
                                {"detail", "Set VEXA_TELEGRAM_BOT_TOKEN on the backend first."},
                                {"candidates", Json::array()}});
    if (!token_text_ok(setup->telegram_bot_token))
        return reply_with(
            409, {{"ok", false}, {"detail", "The Telegram bot token is not valid."}, {"candidates", Json::array()}});
    auto found = telegram_candidates(outbound::call(telegram_updates_request(*setup), own_));
    if (!found)
        return reply_with(502, {{"ok", false}, {"detail", found.error().message}, {"candidates", Json::array()}});
    Json list = Json::array();
    for (const auto& c : *found) list.push_back(candidate_json(c));
    std::string detail = found->empty() ? "No chat id candidates found. Send your bot a message, then detect again."
                                        : "Chat id candidates found.";
    return reply_ok({{"ok", true}, {"candidates", std::move(list)}, {"detail", detail}});
}

Reply NotificationService::subscribe_web_push(AppMode mode, const Json& body) {
    if (mode != AppMode::Live) return live_only_refusal("Web push is live-mode only.");
    if (!body.contains("subscription") || !body["subscription"].is_object())
        return reply_error(400, "subscription must be an object.");
    const Json& sub = body["subscription"];
    std::string endpoint;
    // The rule the sender applies: https, or plain http to a loopback push service.
    if (!bounded_text(sub, "endpoint", 2048, endpoint, true) || !push_endpoint_origin(endpoint))
        return reply_error(400, "The subscription's endpoint must be an https URL.");
    if (outbound::url_names_own_listener(endpoint, own_)) return reply_error(400, outbound::kOwnListener);
    if (!sub.contains("keys") || !sub["keys"].is_object() ||
        !base64url_text(sub["keys"].value("p256dh", Json()), 200) ||
        !base64url_text(sub["keys"].value("auth", Json()), 100))
        return reply_error(400, "The subscription's keys p256dh and auth must be base64url text.");
    if (auto keys = check_subscription_keys(
            {endpoint, sub["keys"]["p256dh"].get<std::string>(), sub["keys"]["auth"].get<std::string>()});
        !keys)
        return reply_error(400, keys.error().message);
    Json kept = {{"endpoint", endpoint}, {"keys", {{"p256dh", sub["keys"]["p256dh"]}, {"auth", sub["keys"]["auth"]}}}};
    const std::string fingerprint = endpoint_fingerprint(endpoint);
    std::string host = endpoint.substr(endpoint.find("://") + 3);
    host = host.substr(0, std::min(host.find('/'), std::size_t{120}));
    auto r = db_.write([&](Tx& tx) -> Result<std::size_t> {
        VEXA_TRY(put_subscription(tx, box_, mode, fingerprint, host, kept.dump(), clock_.wall_ms()));
        VEXA_ASSIGN_OR_RETURN(auto all, subscription_fingerprints(tx, mode));
        return all.size();
    });
    if (!r) return reply_storage_failure(r.error());
    return reply_ok({{"ok", true}, {"fingerprint", fingerprint}, {"endpoint_host", host}, {"subscription_count", *r}});
}

Reply NotificationService::unsubscribe_web_push(AppMode mode, const Json& body) {
    std::string endpoint;
    if (!bounded_text(body, "endpoint", 2048, endpoint, true)) return reply_error(400, "endpoint must be text.");
    auto r = db_.write([&](Tx& tx) { return delete_subscription(tx, mode, endpoint_fingerprint(endpoint)); });
    if (!r) return reply_storage_failure(r.error());
    return reply_ok({{"ok", true}, {"removed", *r}});
}

}  // namespace vexa::service::notifications
