#include "notifications/channels.hpp"

#include <string>

#include "support/ascii.hpp"

namespace vexa::service::notifications {

namespace {

struct Names {
    Channel channel;
    std::string_view word, enabled_key, recipient_key;
};

constexpr Names kNames[] = {
    {Channel::Email, "email", "email_enabled", "email_address"},
    {Channel::Sms, "sms", "sms_enabled", "sms_number"},
    {Channel::WhatsApp, "whatsapp", "whatsapp_enabled", "whatsapp_recipient"},
    {Channel::Telegram, "telegram", "telegram_enabled", "telegram_chat_id"},
    {Channel::Webhook, "http_webhook", "webhook_enabled", "webhook_url"},
    {Channel::WebPush, "web_push", "web_push_enabled", ""},
    {Channel::Pushover, "pushover", "pushover_enabled", "pushover_user_key"},
    {Channel::Ntfy, "ntfy", "ntfy_enabled", "ntfy_topic"},
    {Channel::Slack, "slack", "slack_enabled", "slack_webhook_url"},
    {Channel::Discord, "discord", "discord_enabled", "discord_webhook_url"},
};

const Names& names(Channel c) { return kNames[static_cast<int>(c)]; }

}  // namespace

std::string_view channel_word(Channel c) { return names(c).word; }
std::string_view flat_enabled_key(Channel c) { return names(c).enabled_key; }
std::string_view flat_recipient_key(Channel c) { return names(c).recipient_key; }

std::optional<Channel> parse_channel(std::string_view word) {
    for (const auto& n : kNames)
        if (n.word == word) return n.channel;
    return std::nullopt;
}

bool takes_receipts(Channel c) {
    switch (c) {
        case Channel::Email:
        case Channel::Telegram:
        case Channel::Pushover:
        case Channel::Ntfy:
        case Channel::Slack:
        case Channel::Discord: return true;
        default: return false;
    }
}

std::string_view severity_word(Severity s) {
    switch (s) {
        case Severity::Warning: return "warning";
        case Severity::Limit: return "limit";
        case Severity::Enforcement: return "enforcement";
    }
    return "warning";
}

std::optional<Severity> parse_severity(std::string_view word) {
    std::string w = ascii_lowercase(trim_ascii_whitespace(word));
    for (Severity s : kAllSeverities)
        if (severity_word(s) == w) return s;
    return std::nullopt;
}

}  // namespace vexa::service::notifications
