// Where each channel sends from: the provider addresses (each configurable
// through the environment, with the public service as default), the
// credentials (saved sender secrets first, then the environment), and what
// is still missing for a channel to send, in the field words the Alerts view
// maps to its labels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "notifications/channels.hpp"
#include "outbound/own_listener.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

struct SenderSetup {
    std::string telegram_api_base, telegram_bot_token;
    std::string pushover_api_base, pushover_app_token;
    std::string ntfy_server_url, ntfy_auth_token;
    std::string twilio_api_base, twilio_account_sid, twilio_auth_token, twilio_sms_from, twilio_whatsapp_from;
    std::string webhook_secret;
    std::string smtp_host, smtp_port, smtp_username, smtp_password, smtp_from, smtp_transport;
    outbound::OwnListener own_listener;  // never sent to
};

Result<SenderSetup> load_sender_setup(Tx& tx, const SecretBox& box, const outbound::OwnListener& own);

// The sender-side fields the channel still lacks; the destination is checked
// apart (missing_destination_fields).
std::vector<std::string> missing_sender_fields(Channel c, const SenderSetup& s);
// "destination_url" / "url_valid" for the URL channels, empty for the others.
std::vector<std::string> missing_destination_fields(Channel c, const std::string& destination);
// The refusal of a channel whose server, or whose destination URL, is the
// service's own listener.
std::optional<std::string> own_listener_refusal(Channel c, const SenderSetup& s, const std::string& destination);

}  // namespace vexa::service::notifications
