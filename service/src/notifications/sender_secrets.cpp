/*
 * Looks up, describes, checks, saves and clears a fixed table of sender settings, whose values
 * come from a sealed database row or from an environment variable. Reads try the sealed row first
 * and fall back to the environment when the row is missing or holds an empty value. Saving takes
 * two steps: sender_secret_refusal has to be asked first, because save_sender_secret seals
 * whatever it is handed.
 */
#include "notifications/sender_secrets.hpp"

#include "crypto/secret_box.hpp"
#include "notifications/destinations.hpp"
#include "notifications/store.hpp"
#include "stats/row_sums.hpp"
#include "support/ascii.hpp"
#include "support/environment.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

constexpr std::string_view kScope = "sender";
constexpr std::size_t kMaxValue = 2048;

// The two flags at the end are optional and secret. A name is also the key of its sealed row and
// is asked for by literal in load_sender_setup, so renaming one hides the saved value and makes
// that lookup come back empty.
constexpr SenderSecretSpec kSpecs[] = {
    {"telegram_bot_token", "VEXA_TELEGRAM_BOT_TOKEN", "Bot token", "telegram", false, true},
    {"pushover_app_token", "VEXA_PUSHOVER_APP_TOKEN", "App token", "pushover", false, true},
    {"ntfy_auth_token", "VEXA_NTFY_AUTH_TOKEN", "Auth token", "ntfy", true, true},
    {"ntfy_server_url", "VEXA_NTFY_SERVER_URL", "Server URL", "ntfy", true, false},
};

// The name goes into the digest's context, so the same text under two names gives different
// fingerprints. The cut to 16 characters applies to the digest alone, before "hmac:" is put in
// front.
std::string fingerprint(const SecretBox& box, std::string_view name, std::string_view value) {
    return "hmac:" + box.keyed_digest(std::string("sender-secret:") + std::string(name), value).substr(0, 16);
}

}  // namespace

const SenderSecretSpec* find_sender_secret(std::string_view name) {
    for (const auto& s : kSpecs)
        if (s.name == name) return &s;
    return nullptr;
}

Result<std::string> sender_secret_value(Tx& tx, const SecretBox& box, std::string_view name) {
    const SenderSecretSpec* spec = find_sender_secret(name);
    // An unknown name gives an empty string, not an error, so to the caller it looks like a value
    // that was not set.
    if (!spec) return std::string();
    // A row that cannot be read or opened ends the call with its error; it does not fall back to
    // the environment.
    VEXA_ASSIGN_OR_RETURN(auto saved, get_sealed(tx, box, kScope, name));
    if (saved && !saved->plain.empty()) return std::move(saved->plain);
    return trimmed_environment_value(spec->env);
}

Result<Json> sender_secret_record(Tx& tx, const SecretBox& box, const SenderSecretSpec& spec) {
    VEXA_ASSIGN_OR_RETURN(auto saved, get_sealed(tx, box, kScope, spec.name));
    // Read even when a saved value wins, because env_present reports the variable whatever the
    // source is.
    std::string env = trimmed_environment_value(spec.env);
    std::string value;
    std::string source = "none";
    Json updated = nullptr;
    if (saved && !saved->plain.empty()) {
        value = saved->plain;
        source = "saved";
        updated = iso_utc_ms(saved->updated_ms);
    } else if (!env.empty()) {
        value = env;
        source = "env";
    }
    Json r = {{"name", spec.name},
              {"label", spec.label},
              {"channel", spec.channel},
              {"env", spec.env},
              {"optional", spec.optional},
              {"secret", spec.secret},
              {"configured", !value.empty()},
              {"source", source},
              {"saved", source == "saved"},
              {"env_present", !env.empty()},
              {"fingerprint", value.empty() ? Json(nullptr) : Json(fingerprint(box, spec.name, value))},
              {"updated_at", updated}};
    // For a secret the key is left out altogether, and the fingerprint has to stand in for it.
    if (!spec.secret) r["value"] = value.empty() ? Json(nullptr) : Json(value);
    return r;
}

Result<Json> sender_secret_status(Tx& tx, const SecretBox& box) {
    Json secrets = Json::object();
    for (const auto& spec : kSpecs) {
        VEXA_ASSIGN_OR_RETURN(Json r, sender_secret_record(tx, box, spec));
        secrets[std::string(spec.name)] = std::move(r);
    }
    return Json{{"available", true},
                {"store", "sealed_store"},
                {"detail",
                 "Saved values are sealed in Vexa's secret store on this computer and override the backend "
                 "environment. They are never shown again."},
                {"secrets", std::move(secrets)}};
}

bool token_text_ok(std::string_view token) {
    for (char c : token)
        if (!(is_ascii_alnum(c) || c == ':' || c == '_' || c == '-' || c == '.' || c == '~')) return false;
    return !token.empty();
}

std::optional<std::string> sender_secret_refusal(const SenderSecretSpec& spec, std::string_view value,
                                                 const outbound::OwnListener& own) {
    if (value.empty()) return "Paste a value first.";
    if (value.size() > kMaxValue) return "The value is too long.";
    for (char ch : value) {
        // Where char is signed, a byte such as 0xC3 would be negative and pass for a control
        // character without this cast.
        auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7f) return "The value must be one line without spaces.";
    }
    if (spec.secret && !token_text_ok(value)) return "A token holds only letters, digits and : _ - . ~";
    if (!spec.secret && !http_url_check(value, UrlRule::HttpOrHttps))
        return "The server URL must be an http(s) address.";
    if (!spec.secret && outbound::url_names_own_listener(value, own)) return outbound::kOwnListener;
    return std::nullopt;
}

Result<void> save_sender_secret(Tx& tx, const SecretBox& box, const SenderSecretSpec& spec, std::string_view value,
                                std::int64_t now_ms) {
    // The shown column is stored unsealed, so a secret puts its fingerprint there and only a value
    // that may be shown goes in as it is.
    return put_sealed(tx, box, kScope, spec.name, value, spec.secret ? fingerprint(box, spec.name, value) : value,
                      now_ms);
}

// True when a saved row was removed; from then on the environment variable applies again.
Result<bool> clear_sender_secret(Tx& tx, const SenderSecretSpec& spec) { return delete_sealed(tx, kScope, spec.name); }

}  // namespace vexa::service::notifications
