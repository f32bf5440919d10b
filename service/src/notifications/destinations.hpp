// Destinations: the address checks each channel needs, the masks that event
// records and answers carry instead of a recipient, and the Slack and
// Discord webhook addresses, which are bearer secrets: a settings write seals
// them (per mode) and keeps only their mask in the settings record; posting
// the mask back keeps the sealed address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "notifications/channels.hpp"
#include "outbound/own_listener.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

enum class UrlRule {
    HttpOrHttps,
    // https, or http to a loopback or private-network development target.
    HttpsOrPrivateHttp,
    HttpsOnly,
};

// An absolute http(s) URL with a host and no user-info, as libcurl reads it.
bool http_url_check(std::string_view url, UrlRule rule);

// "a···@example.com" for an e-mail address; "https://host/···wxyz" for a URL;
// "···" and the last four characters for anything else.
std::string mask_recipient(std::string_view recipient);

// The settings write's warning_notifications, with the Slack and Discord
// addresses sealed and replaced by their masks (both in the channel entry
// and the flat key).
Result<void> seal_chat_webhooks(Tx& tx, const SecretBox& box, AppMode mode, nlohmann::json& warning_notifications,
                                std::int64_t now_ms);

// The refusal of a settings write whose webhook, Slack or Discord address
// (in a channel entry or its flat key) is the service's own listener.
std::optional<std::string> own_listener_destination(const nlohmann::json& warning_notifications,
                                                    const outbound::OwnListener& own);

// The sealed address behind a Slack or Discord mask read from the settings;
// empty when none matches.
Result<std::string> chat_webhook_url(Tx& tx, const SecretBox& box, AppMode mode, Channel channel,
                                     std::string_view shown);

}  // namespace vexa::service::notifications
