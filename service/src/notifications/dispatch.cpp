// POST /notifications/dispatch: one budget or kill-switch alert to the
// channels routed for its category. An enforced budget limit counts as both
// a limit and an enforcement alert, and a channel routed for either gets one
// message. Within cooldown_minutes the same event to the same destination is
// recorded as "cooldown" and not sent again; failed sends hold no cooldown.
#include <set>

#include "core/log.hpp"
#include "crypto/secret_box.hpp"
#include "notifications/delivery.hpp"
#include "notifications/notification_service.hpp"
#include "settings/settings_service.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

// A request after checking. categories starts with the posted severity and may gain a second entry
// in dispatch, while message.severity stays as posted.
struct DispatchAsk {
    AlertMessage message;
    std::vector<Severity> categories;
    std::vector<Channel> channels;
    std::int64_t cooldown_ms = 0;
    Json metadata = Json::object();
    std::string scope;
};

// Returns the trimmed text. Null counts as absent, a blank required field counts as missing, and
// max is compared in bytes after trimming.
Result<std::string> text_field(const Json& body, const char* key, std::size_t max, bool required) {
    if (!body.contains(key) || body[key].is_null()) {
        if (required) return fail(ErrorKind::InvalidInput, std::string(key) + " is required.");
        return std::string();
    }
    if (!body[key].is_string()) return fail(ErrorKind::InvalidInput, std::string(key) + " must be text.");
    std::string v(trim_ascii_whitespace(body[key].get<std::string>()));
    if (required && v.empty()) return fail(ErrorKind::InvalidInput, std::string(key) + " is required.");
    if (v.size() > max) return fail(ErrorKind::InvalidInput, std::string(key) + " is too long.");
    return v;
}

// Stops at the first bad field, so the error names one problem at a time in the order read here.
Result<DispatchAsk> parse_dispatch(const Json& body) {
    DispatchAsk a;
    AlertMessage& m = a.message;
    VEXA_ASSIGN_OR_RETURN(m.event_key, text_field(body, "event_key", 512, true));
    VEXA_ASSIGN_OR_RETURN(m.event_type, text_field(body, "event_type", 128, true));
    VEXA_ASSIGN_OR_RETURN(std::string severity, text_field(body, "severity", 32, true));
    auto s = parse_severity(severity);
    if (!s) return fail(ErrorKind::InvalidInput, "severity must be warning, limit or enforcement.");
    // Stores the word that belongs to the parsed value, since later code compares this text with
    // "limit" and "enforcement".
    m.severity = std::string(severity_word(*s));
    a.categories = {*s};
    VEXA_ASSIGN_OR_RETURN(m.title, text_field(body, "title", 300, true));
    VEXA_ASSIGN_OR_RETURN(m.body, text_field(body, "message", 4000, true));
    VEXA_ASSIGN_OR_RETURN(a.scope, text_field(body, "metric_scope", 128, false));
    // Absent or null means all channels, but an empty list stays empty; dispatch then attempts
    // nothing and answers ok.
    if (body.contains("channels") && !body["channels"].is_null()) {
        if (!body["channels"].is_array())
            return fail(ErrorKind::InvalidInput, "channels must be a list of channel names.");
        std::set<Channel> seen;
        for (const Json& w : body["channels"]) {
            auto c = w.is_string() ? parse_channel(w.get<std::string>()) : std::nullopt;
            if (!c) return fail(ErrorKind::InvalidInput, "channels must be a list of channel names.");
            // Keeps the first mention and its order: slack, email, slack becomes slack, email. A
            // repeated channel would otherwise go through the send loop twice.
            if (seen.insert(*c).second) a.channels.push_back(*c);
        }
    } else {
        a.channels.assign(kAllChannels.begin(), kAllChannels.end());
    }
    if (body.contains("cooldown_minutes") && !body["cooldown_minutes"].is_null()) {
        const Json& v = body["cooldown_minutes"];
        if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > kMaxCooldownMinutes)
            return fail(ErrorKind::InvalidInput, "cooldown_minutes must be a number of minutes up to a week.");
        // Fractions of a minute count: 0.5 becomes 30000 ms.
        a.cooldown_ms = static_cast<std::int64_t>(v.get<double>() * 60000);
    }
    if (body.contains("metadata") && !body["metadata"].is_null()) {
        if (!body["metadata"].is_object()) return fail(ErrorKind::InvalidInput, "metadata must be an object.");
        a.metadata = body["metadata"];
    }
    return a;
}

// One matching category is enough, and the answer is a plain yes or no, so a channel routed for
// two categories still gets one message.
bool routed(const ChannelPrefs& cp, const std::vector<Severity>& categories) {
    for (Severity s : categories)
        if (cp.routes(s)) return true;
    return false;
}

}  // namespace

// Checks the request, loads what all channels share, then takes the channels one after another:
// claim an event in the log, send, finish the event. Skipped channels leave no event. A malformed
// body answers 400, the master switch 409, and 502 means that something was attempted, nothing was
// accepted and nothing was cooling down.
Reply NotificationService::dispatch(AppMode mode, const Json& body) {
    auto parsed = parse_dispatch(body);
    if (!parsed) return reply_error(400, parsed.error().message);
    DispatchAsk ask = std::move(*parsed);
    // An absent mode, or one that is not text, counts as live; the mode of the call itself must be
    // live as well.
    std::string asked_mode =
        body.contains("mode") && body["mode"].is_string() ? body["mode"].get<std::string>() : "live";
    if (mode != AppMode::Live || asked_mode != "live") return live_only_refusal(kBlockedOutsideLive);

    struct Prepared {
        NotificationPrefs prefs;
        bool enforcement = false;
        SenderSetup setup;
        int subscriptions = 0;
    };
    // One read transaction gives preferences, sender setup and subscription count from the same
    // state, and it ends before any sending begins.
    auto prepared = db_.read([&](Tx& tx) -> Result<Prepared> {
        VEXA_ASSIGN_OR_RETURN(ModePrefs m, read_mode_prefs(tx, settings_, mode));
        Prepared p;
        p.prefs = std::move(m.prefs);
        p.enforcement = m.enforcement_enabled;
        VEXA_ASSIGN_OR_RETURN(p.setup, load_sender_setup(tx, box_, own_));
        VEXA_ASSIGN_OR_RETURN(auto subs, subscription_fingerprints(tx, mode));
        p.subscriptions = static_cast<int>(subs.size());
        return p;
    });
    if (!prepared) return reply_storage_failure(prepared.error());
    if (auto refusal = send_refusal(mode, prepared->prefs))
        return reply_with(409, {{"ok", false}, {"detail", *refusal}});
    // Only the routing widens. The message keeps its posted severity, so the priority set by
    // channel_request does not rise.
    if (prepared->enforcement && ask.message.event_type == "global_budget_limit_reached")
        ask.categories.push_back(Severity::Enforcement);

    // Read once, so the alert record and the events of this request carry the same time.
    const std::int64_t now = clock_.wall_ms();
    ask.message.alert = alert_record(ask.message, prepared->prefs.content, ask.metadata, ask.scope, now);
    Json results = Json::object();
    // attempted includes refused channels, which therefore show up in the "failed" figure of
    // attempted minus accepted. Skipped channels count nowhere.
    int attempted = 0, accepted = 0, cooled = 0;
    for (Channel c : ask.channels) {
        const std::string word(channel_word(c));
        const ChannelPrefs& cp = prepared->prefs.of(c);
        // Tested before channel_refusal, which has the same check, so that a disabled channel is
        // reported as skipped and not logged as a failure.
        if (!cp.enabled) {
            results[word] = {{"status", "skipped"}, {"detail", channel_name(c) + " notifications are disabled."}};
            continue;
        }
        if (!routed(cp, ask.categories)) {
            results[word] = {{"status", "skipped"}, {"detail", "Not routed for this alert category."}};
            continue;
        }
        DeliveryEvent e;
        e.channel = word;
        e.event_key = ask.message.event_key;
        e.event_type = ask.message.event_type;
        e.severity = ask.message.severity;
        e.cooldown_ms = ask.cooldown_ms;
        e.created_ms = now;

        // Declared outside the locked block because the transaction fills them in and the send
        // needs them after the lock is gone.
        std::optional<std::string> refusal;
        Destination dest;
        bool cooling = false;
        std::int64_t remaining_ms = 0;
        {
            // Makes the cooldown lookup and the insert one step, so two requests for the same
            // event cannot both look before either has recorded its claim. It is released before
            // the send, so a slow provider does not hold up other claims.
            std::lock_guard claim(claim_mu_);
            auto claimed = db_.write([&](Tx& tx) -> Result<void> {
                // The preferences come from the earlier read. If a sealed address has since been
                // replaced by one with a different mask, nothing matches and the channel fails as
                // missing.
                VEXA_ASSIGN_OR_RETURN(dest, resolve_destination(tx, box_, mode, c, prepared->prefs));
                e.recipient = dest.masked;
                e.destination_key = dest.key;
                refusal = channel_refusal(c, prepared->prefs, prepared->setup, dest, prepared->subscriptions);
                if (!refusal) {
                    VEXA_ASSIGN_OR_RETURN(auto held,
                                          cooling_event(tx, mode, word, e.event_key, e.destination_key, now));
                    if (held) {
                        cooling = true;
                        remaining_ms = held->created_ms + held->cooldown_ms - now;
                    }
                }
                if (refusal) {
                    e.status = "failed";
                    e.detail = *refusal;
                    // Nothing was sent, so this event must not hold back a later try.
                    e.cooldown_ms = 0;
                } else if (cooling) {
                    e.status = "cooldown";
                    // Rounds up to whole minutes: 61000 ms left shows 2, and 1 ms shows 1 instead
                    // of 0.
                    e.detail = "Already sent for this alert; the cooldown ends in " +
                               std::to_string((remaining_ms + 59999) / 60000) + " min. Nothing was sent.";
                    // A suppressed repeat carries no cooldown of its own, so repeats do not
                    // stretch the first one.
                    e.cooldown_ms = 0;
                } else {
                    // The event is stored before the network is touched, so a process that stops
                    // during the send leaves a trace in the log.
                    e.status = "sending";
                    e.detail = "Sending the alert.";
                }
                VEXA_ASSIGN_OR_RETURN(e.id, insert_event(tx, mode, e));
                return {};
            });
            // Without a recorded event this channel does not send. The whole request ends here,
            // although channels earlier in the list may already have sent.
            if (!claimed) {
                log_line("notification dispatch could not record its event");
                return reply_storage_failure(claimed.error());
            }
        }
        if (refusal || cooling) {
            if (refusal) ++attempted;
            else ++cooled;
            results[word] = {{"status", e.status}, {"detail", e.detail}, {"event", event_json(e, mode)}};
            continue;
        }
        ++attempted;
        SendOutcome o = send_on_channel(db_, box_, mode, c, prepared->setup, dest, ask.message, now);
        // Acceptance by the provider is the most that can be known here, hence a status that does
        // not claim delivery.
        e.status = o.accepted ? "delivery_unverified" : "failed";
        e.detail = o.accepted ? sentence(o.detail) : o.detail;
        if (o.accepted) {
            e.sent_ms = clock_.wall_ms();
            ++accepted;
        }
        // A second transaction completes the claimed event, so none stays open during the network
        // call.
        auto finished = db_.write([&](Tx& tx) { return finish_event(tx, e.id, e.status, e.detail, e.sent_ms); });
        if (!finished) return reply_storage_failure(finished.error());
        results[word] = {{"status", e.status}, {"detail", e.detail}, {"event", event_json(e, mode)}};
    }
    // Having nothing to attempt is a success, and so is a cooldown, since the alert went out
    // before. With two attempts, none accepted and none cooling, ok is false.
    bool ok = attempted == 0 || accepted > 0 || cooled > 0;
    Json answer = {{"ok", ok},           {"event_key", ask.message.event_key},
                   {"sent", accepted},   {"failed", attempted - accepted},
                   {"cooldown", cooled}, {"results", std::move(results)}};
    if (!ok) answer["detail"] = "No channel accepted the alert.";
    return reply_with(ok ? 200 : 502, std::move(answer));
}

}  // namespace vexa::service::notifications
