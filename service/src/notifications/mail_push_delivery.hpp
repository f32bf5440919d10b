// E-mail over SMTP and Web Push: the two channels whose sending needs more
// than an HTTP request (a mail session; message encryption and a signed
// push token). This unit holds what the rest of delivery asks of them: are
// they available, the send, and what the status shows.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app_mode.hpp"
#include "notifications/http_channels.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

// Why the channel cannot send in this build, or nothing.
std::optional<std::string> web_push_refusal();
std::optional<std::string> email_refusal();

SendOutcome send_email(const SenderSetup& setup, const std::string& to, const AlertMessage& m);
// To every subscription of the mode; a subscription its push service
// reports gone (404/410) is dropped.
SendOutcome send_web_push_all(Database& db, const SecretBox& box, AppMode mode, const AlertMessage& m);

// The public signing key pages subscribe with (base64url), made on first use;
// empty when Web Push is not available.
Result<std::string> web_push_public_key(Tx& tx, const SecretBox& box);
bool web_push_available();

}  // namespace vexa::service::notifications
