/*
 * Decides whether a channel may send and carries out a single send. A caller asks send_refusal
 * about the mode and master switch, resolve_destination for the address, channel_refusal about the
 * channel itself, and only then calls send_on_channel, which repeats none of those checks.
 * Refusals come back as text to show, and an empty optional means go on. The resolved address
 * travels in three forms, so that the plain one goes to the provider while events carry the mask
 * and the digest.
 */
#include "notifications/delivery.hpp"

#include <chrono>

#include "crypto/secret_box.hpp"
#include "notifications/destinations.hpp"
#include "notifications/mail_push_delivery.hpp"
#include "stats/row_sums.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

std::string missing_destination_text(Channel c) {
    switch (c) {
        case Channel::Email: return "Saved destination email is missing.";
        case Channel::Sms: return "Destination phone number is missing.";
        case Channel::WhatsApp: return "Destination WhatsApp recipient is missing.";
        case Channel::Telegram: return "Saved Telegram chat id is missing.";
        case Channel::Webhook: return "Destination webhook URL is missing.";
        case Channel::Pushover: return "Saved Pushover user key is missing.";
        case Channel::Ntfy: return "Saved ntfy topic is missing.";
        case Channel::Slack: return "Slack incoming webhook URL is missing.";
        case Channel::Discord: return "Discord webhook URL is missing.";
        case Channel::WebPush: return "No browser is subscribed to Web Push.";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return "Destination is missing.";
}

// A topic of 64 characters passes and one of 65 fails; letters outside ASCII fail too.
bool good_topic(const std::string& t) {
    if (t.empty() || t.size() > 64) return false;
    for (char c : t)
        if (!(is_ascii_alnum(c) || c == '-' || c == '_')) return false;
    return true;
}

// The destination itself, when the provider would take it apart or it
// would steer the request elsewhere.
std::optional<std::string> destination_refusal(Channel c, const std::string& d) {
    if (d.size() > 4096) return "The saved destination is too long.";
    // The cast matters where char is signed: the bytes of a non-ASCII character would be negative
    // there, compare below 0x20 and be refused as control characters.
    for (char ch : d)
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return "The saved destination holds control characters.";
    if (c == Channel::Ntfy && !good_topic(d))
        return "The ntfy topic may hold only letters, digits, '-' and '_' (at most 64).";
    // Both messages below speak of a webhook URL, so they fit only while channels with other kinds
    // of address get an empty list here.
    auto fields = missing_destination_fields(c, d);
    if (!fields.empty()) {
        if (c == Channel::Webhook) return "Saved webhook URL is not a valid http(s) target.";
        return "Saved " + channel_name(c) + " webhook URL is not a valid https webhook.";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> send_refusal(AppMode mode, const NotificationPrefs& prefs) {
    // The mode is tested first, so outside live mode the answer is the same whatever the master
    // switch says.
    if (mode != AppMode::Live) return std::string(kBlockedOutsideLive);
    if (!prefs.master_enabled) return "Alerts are off — sends are paused with the master switch.";
    return std::nullopt;
}

Result<Destination> resolve_destination(Tx& tx, const SecretBox& box, AppMode mode, Channel c,
                                        const NotificationPrefs& prefs) {
    Destination d;
    const std::string& saved = prefs.of(c).recipient;
    if (destination_is_secret(c)) {
        // For a sealed channel the preferences hold only the mask. It serves as the lookup value
        // for the real address, and a mask that matches nothing yields an empty one.
        VEXA_ASSIGN_OR_RETURN(d.full, chat_webhook_url(tx, box, mode, c, saved));
        // The mask is dropped along with the address, so an event never shows a destination that
        // could not be resolved.
        d.masked = d.full.empty() ? std::string() : saved;
    } else {
        d.full = saved;
        d.masked = mask_recipient(saved);
    }
    // Web Push has no single recipient, so one fixed text stands for the whole set of
    // subscriptions. Elsewhere the digest covers the full address, because two addresses can share
    // a mask, and the channel word keeps one phone number used for both SMS and WhatsApp apart.
    // With no address the key stays empty.
    if (c == Channel::WebPush) d.key = box.keyed_digest("destination", "web_push:subscriptions");
    else if (!d.full.empty()) d.key = box.keyed_digest("destination", std::string(channel_word(c)) + ":" + d.full);
    return d;
}

std::optional<std::string> channel_refusal(Channel c, const NotificationPrefs& prefs, const SenderSetup& setup,
                                           const Destination& d, int subscription_count) {
    if (!prefs.of(c).enabled) return channel_name(c) + " notifications are disabled.";
    // Web Push leaves here with only its subscription count checked; its Destination has no
    // address, so the next test would refuse it.
    if (c == Channel::WebPush) {
        if (subscription_count == 0) return missing_destination_text(c);
        return std::nullopt;
    }
    // From here the order runs from the address to the sender, and the first problem found is the
    // one reported.
    if (d.full.empty()) return missing_destination_text(c);
    if (auto bad = destination_refusal(c, d.full)) return bad;
    if (auto self = own_listener_refusal(c, setup, d.full)) return self;
    auto missing = missing_sender_fields(c, setup);
    if (!missing.empty()) {
        std::string list;
        // Two missing fields a and b come out as "a, b".
        for (const auto& f : missing) list += (list.empty() ? "" : ", ") + f;
        return channel_name(c) + " sender setup is incomplete (missing: " + list + ").";
    }
    return std::nullopt;
}

SendOutcome send_on_channel(Database& db, const SecretBox& box, AppMode mode, Channel c, const SenderSetup& setup,
                            const Destination& d, const AlertMessage& m, std::int64_t now_ms) {
    // Web Push and e-mail have senders of their own; the other channels share the build, call and
    // judge steps below.
    if (c == Channel::WebPush) return send_web_push_all(db, box, mode, m, setup.own_listener, now_ms);
    if (c == Channel::Email) return send_email(setup, d.full, m);
    // Read at the moment of sending, because dispatch fixes now_ms before its loop and slow
    // earlier channels could leave it behind. The webhook signature uses this time.
    auto now_s =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    outbound::Request request = channel_request(c, setup, d.full, m, now_s);
    request.max_answer_bytes = 64 * 1024;
    SendOutcome o = channel_outcome(c, outbound::call(request, setup.own_listener));
    // A provider's explanation may quote the destination back.
    if (d.full.size() >= 6)
        for (std::size_t at = o.detail.find(d.full); at != std::string::npos; at = o.detail.find(d.full, at))
            o.detail.replace(at, d.full.size(), d.masked);
    return o;
}

Json event_json(const DeliveryEvent& e, AppMode mode) {
    // The destination digest and the cooldown length stay out of the answer. sent_at is null for
    // an event without a send time, such as one refused or held back by a cooldown.
    return {{"id", e.id},
            {"channel", e.channel},
            {"mode", app_mode_word(mode)},
            {"status", e.status},
            {"event_key", e.event_key},
            {"event_type", e.event_type},
            {"severity", e.severity},
            {"detail", e.detail},
            {"recipient", e.recipient},
            {"created_at", iso_utc_ms(e.created_ms)},
            {"sent_at", e.sent_ms ? Json(iso_utc_ms(*e.sent_ms)) : Json(nullptr)}};
}

}  // namespace vexa::service::notifications
