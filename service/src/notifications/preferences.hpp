// The notification preferences of one app mode, read from the settings key
// warning_notifications: the master switch, the content toggles and one
// entry per channel. Each channel's facts come from its channel entry, else
// its older flat key, else the default (off, no recipient, all categories).
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "notifications/channels.hpp"

namespace vexa::service::notifications {

struct ChannelPrefs {
    bool enabled = false;
    std::string recipient;  // trimmed; always empty for web_push
    std::vector<Severity> severities{kAllSeverities.begin(), kAllSeverities.end()};
    bool routes(Severity s) const;
};

struct ContentPrefs {
    bool include_amount = false;
    bool include_scope = false;
    bool include_reset = true;
    bool include_link = true;
    bool privacy_mode = false;
};

struct NotificationPrefs {
    bool master_enabled = true;
    ContentPrefs content;
    std::array<ChannelPrefs, kAllChannels.size()> channels;
    const ChannelPrefs& of(Channel c) const { return channels[static_cast<std::size_t>(c)]; }
};

// Any value: what is not an object reads as the defaults.
NotificationPrefs read_notification_prefs(const nlohmann::json& warning_notifications);

}  // namespace vexa::service::notifications
