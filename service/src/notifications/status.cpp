/*
 * Builds the JSON that tells, channel by channel, what is set up, what stands in the way of
 * sending and what happened lately. notification_status loads the sender setup and the
 * subscription fingerprints once, then resolves each channel's destination, gathers gaps and
 * refusals, and queries the event log for history and cooldowns. web_push_extra overwrites fields
 * of the common object, so it has to run after that object is built. A failed read of the setup, a
 * destination or the events fails the whole answer.
 */
#include "notifications/status.hpp"

#include <set>

#include "crypto/secret_box.hpp"
#include "notifications/delivery.hpp"
#include "notifications/mail_push_delivery.hpp"
#include "notifications/sender_setup.hpp"
#include "notifications/store.hpp"
#include "stats/row_sums.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

constexpr int kRecent = 10;

Json optional_event(const std::optional<DeliveryEvent>& e, AppMode mode) {
    return e ? event_json(*e, mode) : Json(nullptr);
}

// Expects the events newest first, as cooling_events returns them: the first event for a pair of
// event key and destination is kept and older ones are dropped.
Json cooldowns_json(const std::vector<DeliveryEvent>& cooling, AppMode mode, std::int64_t now_ms) {
    Json out = Json::array();
    std::set<std::string> seen;
    for (const auto& e : cooling) {
        // The line break keeps pairs apart that would join to the same text, such as "a" with "bc"
        // and "ab" with "c".
        if (!seen.insert(e.event_key + "\n" + e.destination_key).second) continue;
        std::int64_t until = e.created_ms + e.cooldown_ms;
        // Adding 59999 rounds the minutes up: 60001 ms left shows as 2 and 1 ms as 1.
        // cooling_events returns only cooldowns that end after now_ms, so a listed one does not
        // show 0.
        out.push_back({{"event_key", e.event_key},
                       {"event_type", e.event_type},
                       {"severity", e.severity},
                       {"recipient", e.recipient},
                       {"mode", app_mode_word(mode)},
                       {"started_at", iso_utc_ms(e.created_ms)},
                       {"until", iso_utc_ms(until)},
                       {"remaining_minutes", (until - now_ms + 59999) / 60000}});
    }
    return out;
}

// When no key comes back, public_key stays empty, and the channel then reads as neither configured
// nor able to send.
void web_push_extra(Tx& tx, Json& s, const std::vector<std::string>& fingerprints) {
    auto key = web_push_public_key(tx);
    std::string public_key = key ? *key : std::string();
    const int count = static_cast<int>(fingerprints.size());
    s["subscription_count"] = count;
    // Sending needs the key pages subscribe with.
    s["configured"] = !public_key.empty();
    // Can only take the permission away: a false from the common checks stays false even when the
    // key exists.
    s["can_send"] = s["can_send"] == true && !public_key.empty();
    s["diagnostics"] = {{"vapid_keys_present", !public_key.empty()},
                        {"send_library_present", true},
                        {"subscription_count", count},
                        {"vapid_public_key", public_key.empty() ? Json(nullptr) : Json(public_key)},
                        {"accepted_endpoint_fingerprints", Json(fingerprints)}};
    s["setup_steps"] = Json::array({"Open Vexa in a browser over http(s) where the Push API is available.",
                                    "Subscribe this browser and allow notifications.",
                                    "Route the alert categories you want to Web Push, then send a test push."});
}

}  // namespace

Result<Json> notification_status(Tx& tx, const SecretBox& box, AppMode mode, const NotificationPrefs& prefs,
                                 const outbound::OwnListener& own, std::int64_t now_ms) {
    VEXA_ASSIGN_OR_RETURN(SenderSetup setup, load_sender_setup(tx, box, own));
    VEXA_ASSIGN_OR_RETURN(auto fingerprints, subscription_fingerprints(tx, mode));
    const int sub_count = static_cast<int>(fingerprints.size());
    Json channels = Json::object();
    for (Channel c : kAllChannels) {
        const std::string word(channel_word(c));
        VEXA_ASSIGN_OR_RETURN(Destination d, resolve_destination(tx, box, mode, c, prefs));
        std::vector<std::string> missing = missing_sender_fields(c, setup);
        // Sender words come first, then the destination's, in one list for the caller.
        for (auto& f : missing_destination_fields(c, d.full)) missing.push_back(f);

        bool configured = missing.empty();  // web_push_extra sets Web Push's: sending needs its key
        auto refusal = channel_refusal(c, prefs, setup, d, sub_count);
        // Web Push has no destination text; at least one stored subscription takes its place.
        bool has_destination = c == Channel::WebPush ? sub_count > 0 : !d.full.empty();

        VEXA_ASSIGN_OR_RETURN(auto recent, recent_events(tx, mode, word, kRecent));
        Json recent_json = Json::array();
        std::optional<DeliveryEvent> last_attempt;
        for (const auto& e : recent) {
            recent_json.push_back(event_json(e, mode));
            // The list runs newest first, so this keeps the latest event that is not a confirmed
            // receipt, which is an answer to a send and no attempt. If all the fetched events are
            // confirmations, the field is null.
            if (!last_attempt && e.status != "confirmed") last_attempt = e;
        }
        // Asked apart from the recent list because that stops at kRecent rows: a failure followed
        // by ten later events would otherwise vanish from last_failure.
        VEXA_ASSIGN_OR_RETURN(NewestEvents newest, newest_events(tx, mode, word));
        VEXA_ASSIGN_OR_RETURN(auto cooling, cooling_events(tx, mode, word, now_ms));

        // Channels whose destination is itself a secret show the masked form. last_event repeats
        // last_attempt and last_accepted repeats last_sent, so a change to one must be made to its
        // twin.
        Json s = {{"channel", word},
                  {"enabled", prefs.of(c).enabled},
                  {"recipient", destination_is_secret(c) ? d.masked : prefs.of(c).recipient},
                  {"configured", configured},
                  {"can_send", configured && prefs.of(c).enabled && has_destination && !refusal},
                  {"missing_fields", missing},
                  {"detail", refusal ? *refusal : std::string("Ready to send in live mode.")},
                  {"supports_receipts", takes_receipts(c)},
                  {"last_attempt", optional_event(last_attempt, mode)},
                  {"last_event", optional_event(last_attempt, mode)},
                  {"last_sent", optional_event(newest.sent, mode)},
                  {"last_accepted", optional_event(newest.sent, mode)},
                  {"last_failure", optional_event(newest.failed, mode)},
                  {"last_cooldown", optional_event(newest.cooldown, mode)},
                  {"last_user_confirmed", optional_event(newest.confirmed, mode)},
                  {"recent_attempts", std::move(recent_json)},
                  {"active_cooldowns", cooldowns_json(cooling, mode, now_ms)}};
        if (c == Channel::Ntfy) s["server_url"] = setup.ntfy_server_url;
        // Tells only whether a signing secret exists; the secret itself stays out of the answer.
        if (c == Channel::Webhook) s["signing_configured"] = !setup.webhook_secret.empty();
        if (c == Channel::WebPush) web_push_extra(tx, s, fingerprints);
        channels[word] = std::move(s);
    }
    return Json{{"mode", app_mode_word(mode)},
                {"live", mode == AppMode::Live},
                {"master_enabled", prefs.master_enabled},
                {"generated_at", iso_utc_ms(now_ms)},
                {"channels", std::move(channels)}};
}

}  // namespace vexa::service::notifications
