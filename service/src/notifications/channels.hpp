// The ten delivery channels, their words in the preferences record and the
// three alert categories. The channel list's order is the record's order.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace vexa::service::notifications {

enum class Channel { Email, Sms, WhatsApp, Telegram, Webhook, WebPush, Pushover, Ntfy, Slack, Discord };

inline constexpr std::array<Channel, 10> kAllChannels = {
    Channel::Email,   Channel::Sms,      Channel::WhatsApp, Channel::Telegram, Channel::Webhook,
    Channel::WebPush, Channel::Pushover, Channel::Ntfy,     Channel::Slack,    Channel::Discord};

// "email", "sms", "whatsapp", "telegram", "http_webhook", "web_push", ...
std::string_view channel_word(Channel c);
std::optional<Channel> parse_channel(std::string_view word);
// The older flat keys of the record: "email_enabled" / "email_address" ...;
// web_push has no recipient key (empty).
std::string_view flat_enabled_key(Channel c);
std::string_view flat_recipient_key(Channel c);
// The channels whose test messages the user confirms by their code.
bool takes_receipts(Channel c);
// Slack and Discord: the destination URL is itself a bearer secret.
inline bool destination_is_secret(Channel c) { return c == Channel::Slack || c == Channel::Discord; }

enum class Severity { Warning, Limit, Enforcement };
inline constexpr std::array<Severity, 3> kAllSeverities = {Severity::Warning, Severity::Limit, Severity::Enforcement};
std::string_view severity_word(Severity s);
// Trimmed, lower-cased words only.
std::optional<Severity> parse_severity(std::string_view word);

}  // namespace vexa::service::notifications
