// One delivery on one channel: the gates every send passes first (live mode,
// the master switch, the channel switched on, a destination and a complete
// sender), the send itself through the shared outbound client, and its
// event in the log. Nothing reaches the network unless every gate passed.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "notifications/http_channels.hpp"
#include "notifications/preferences.hpp"
#include "notifications/store.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

inline constexpr const char* kBlockedOutsideLive = "Outbound delivery is blocked outside live mode.";

// The refusal of any send in this mode with these preferences, or nothing.
std::optional<std::string> send_refusal(AppMode mode, const NotificationPrefs& prefs);

struct Destination {
    std::string full;    // what the provider is given
    std::string masked;  // what records and answers carry
    std::string key;     // keyed digest of channel and full destination
};

// The channel's destination from the preferences (Slack and Discord through
// their sealed address); full is empty when none is saved.
Result<Destination> resolve_destination(Tx& tx, const SecretBox& box, AppMode mode, Channel c,
                                        const NotificationPrefs& prefs);

// The reason this channel cannot send now (disabled, no destination,
// incomplete sender), or nothing.
std::optional<std::string> channel_refusal(Channel c, const NotificationPrefs& prefs, const SenderSetup& setup,
                                           const Destination& d, int subscription_count);

// Sends the message and answers what came of it; never throws, never logs
// what was sent. Web Push goes to every subscription of the mode; now_ms
// stamps what a send stores (the Web Push key, made on first need).
SendOutcome send_on_channel(Database& db, const SecretBox& box, AppMode mode, Channel c, const SenderSetup& setup,
                            const Destination& d, const AlertMessage& m, std::int64_t now_ms);

// The text ending in a full stop.
inline std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// An event as answers carry it: {id, channel, mode, status, event_key,
// event_type, severity, detail, recipient, created_at, sent_at}.
nlohmann::json event_json(const DeliveryEvent& e, AppMode mode);

}  // namespace vexa::service::notifications
