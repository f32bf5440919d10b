// E-mail over SMTP and Web Push: the two channels whose sending needs more
// than an HTTP request (a mail session; message encryption and a signed
// push token). This unit holds what the rest of delivery asks of them: the
// send, and what the status shows.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "notifications/http_channels.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

SendOutcome send_email(const SenderSetup& setup, const std::string& to, const AlertMessage& m);
// To every subscription of the mode; a subscription its push service
// reports gone (404/410) is dropped.
SendOutcome send_web_push_all(Database& db, const SecretBox& box, AppMode mode, const AlertMessage& m,
                              const outbound::OwnListener& own, std::int64_t now_ms);

// The service's VAPID key: VEXA_WEB_PUSH_VAPID_PUBLIC_KEY and _PRIVATE_KEY
// when both are set, else the key made once and kept sealed in the store.
Result<void> ensure_web_push_key(Database& db, const SecretBox& box, std::int64_t now_ms);
// Its public half (base64url), which pages subscribe with; empty before
// ensure_web_push_key made one. Read from the sealed key's shown text, so
// nothing is opened.
Result<std::string> web_push_public_key(Tx& tx);

}  // namespace vexa::service::notifications
