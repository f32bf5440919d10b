// The sender secrets a user may save from the Alerts view: the Telegram bot
// token, the Pushover app token, the ntfy auth token and the ntfy server
// address. Saved values are sealed in the service's store (scope "sender")
// and override the backend environment; no answer ever carries a secret's
// value, only a keyed fingerprint (the server address, not a secret, is shown).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "outbound/own_listener.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

struct SenderSecretSpec {
    std::string_view name;
    std::string_view env;    // the backend environment variable it overrides
    std::string_view label;  // as the Alerts view names it
    std::string_view channel;
    bool optional;
    bool secret;  // false: its value may be shown
};

const SenderSecretSpec* find_sender_secret(std::string_view name);

// The saved value, else the environment's, else empty.
Result<std::string> sender_secret_value(Tx& tx, const SecretBox& box, std::string_view name);

// {available, store, detail, secrets: {name: record}}; a record is
// {name, label, channel, optional, secret, configured, source ("saved",
// "env", "none"), fingerprint, value (shown values only), updated_at}.
Result<nlohmann::json> sender_secret_status(Tx& tx, const SecretBox& box);
Result<nlohmann::json> sender_secret_record(Tx& tx, const SecretBox& box, const SenderSecretSpec& spec);

// Letters, digits and ":_-.~" only: a token travels in a URL path or a
// header, where anything else could change what is asked for.
bool token_text_ok(std::string_view token);

// The refusal text when the value cannot be saved under this name.
std::optional<std::string> sender_secret_refusal(const SenderSecretSpec& spec, std::string_view value,
                                                 const outbound::OwnListener& own);
Result<void> save_sender_secret(Tx& tx, const SecretBox& box, const SenderSecretSpec& spec, std::string_view value,
                                std::int64_t now_ms);
Result<bool> clear_sender_secret(Tx& tx, const SenderSecretSpec& spec);

}  // namespace vexa::service::notifications
