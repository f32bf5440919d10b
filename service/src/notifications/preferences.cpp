#include "notifications/preferences.hpp"

#include <algorithm>

#include "support/ascii.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

bool flag(const Json& obj, std::string_view key, bool fallback) {
    if (!obj.is_object()) return fallback;
    auto it = obj.find(key);
    return it != obj.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

const Json* member(const Json& obj, std::string_view key) {
    if (!obj.is_object() || key.empty()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

std::vector<Severity> read_severities(const Json* value) {
    if (!value || !value->is_array()) return {kAllSeverities.begin(), kAllSeverities.end()};
    std::vector<Severity> out;
    for (Severity s : kAllSeverities)
        for (const Json& item : *value)
            if (item.is_string() && parse_severity(item.get<std::string>()) == s) {
                out.push_back(s);
                break;
            }
    return out;
}

}  // namespace

bool ChannelPrefs::routes(Severity s) const {
    return std::find(severities.begin(), severities.end(), s) != severities.end();
}

NotificationPrefs read_notification_prefs(const Json& wn) {
    NotificationPrefs p;
    p.master_enabled = flag(wn, "master_enabled", true);
    const Json* content = member(wn, "content");
    if (content) {
        p.content.include_amount = flag(*content, "include_amount", false);
        p.content.include_scope = flag(*content, "include_scope", false);
        p.content.include_reset = flag(*content, "include_reset", true);
        p.content.include_link = flag(*content, "include_link", true);
        p.content.privacy_mode = flag(*content, "privacy_mode", false);
    }
    const Json* channels = member(wn, "channels");
    for (Channel c : kAllChannels) {
        ChannelPrefs& cp = p.channels[static_cast<std::size_t>(c)];
        const Json* entry = channels ? member(*channels, channel_word(c)) : nullptr;
        const Json empty = Json::object();
        const Json& e = entry && entry->is_object() ? *entry : empty;
        const Json* enabled = member(e, "enabled");
        if (enabled && enabled->is_boolean()) cp.enabled = enabled->get<bool>();
        else cp.enabled = flag(wn, flat_enabled_key(c), false);
        if (c != Channel::WebPush) {
            const Json* recipient = member(e, "recipient");
            if (!recipient || !recipient->is_string()) recipient = member(wn, flat_recipient_key(c));
            if (recipient && recipient->is_string())
                cp.recipient = std::string(trim_ascii_whitespace(recipient->get<std::string>()));
        }
        cp.severities = read_severities(member(e, "severities"));
    }
    return p;
}

}  // namespace vexa::service::notifications
