// Provider credentials, one store per app mode, so a demo mode's keys can
// never read, replace or remove live ones. Each secret is sealed by
// SecretBox; only its masked form is ever listed.
//
// Per provider and mode at most one credential is the default. The first
// credential becomes the default; make_default moves it (and enables the
// credential); disabling moves nothing; removing the default hands it to the
// oldest enabled credential. Project override keys are not credentials: they
// stay in storage/provider_keys.hpp.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app_mode.hpp"
#include "crypto/secret_box.hpp"
#include "storage/database.hpp"

namespace vexa::service {

enum class AuthType { ApiKey, AdminKey };
std::optional<AuthType> parse_auth_type(std::string_view word);
std::string_view auth_type_word(AuthType type);

struct Credential {
    std::string id;
    std::string provider;
    std::string label;
    AuthType auth_type = AuthType::ApiKey;
    std::string masked;
    bool enabled = true;
    bool is_default = false;
    std::int64_t created_ms = 0;
    std::int64_t updated_ms = 0;
};

struct NewCredential {
    std::string provider;
    std::string label;  // empty: "Default" for the first, else "Key <n+1>"
    AuthType auth_type = AuthType::ApiKey;
    std::string secret;
    bool make_default = false;
};

struct CredentialChange {
    std::optional<std::string> label;
    std::optional<std::string> secret;
    std::optional<bool> enabled;
    bool make_default = false;
};

// Every credential of the mode, by provider, oldest first.
Result<std::vector<Credential>> list_credentials(Tx& tx, AppMode mode);
Result<Credential> create_credential(Tx& tx, const SecretBox& box, AppMode mode, const NewCredential& c);
// false when the mode holds no credential with this id.
Result<bool> update_credential(Tx& tx, const SecretBox& box, AppMode mode, const std::string& id,
                               const CredentialChange& change);
Result<bool> remove_credential(Tx& tx, AppMode mode, const std::string& id);
Result<void> clear_credentials(Tx& tx, AppMode mode);

// provider -> masked secret of its active credential (enabled and default).
Result<std::map<std::string, std::string>> active_masked(Tx& tx, AppMode mode);
// The secret of the provider's active credential, for a confirmed reveal.
Result<std::optional<std::string>> active_secret(Tx& tx, const SecretBox& box, AppMode mode,
                                                 const std::string& provider);
// The enabled credential of that type a caller should use: the default when
// it qualifies, else the oldest enabled one. Disabled credentials never.
Result<std::optional<std::string>> usable_secret(Tx& tx, const SecretBox& box, AppMode mode,
                                                 const std::string& provider, AuthType type);

// The settings' api_keys write: replace the secret of the provider's default
// api_key credential (enabling it), or create an enabled default "Default".
Result<void> put_default_api_key(Tx& tx, const SecretBox& box, AppMode mode, const std::string& provider,
                                 const std::string& secret);
// An empty api_keys value: removes the credential put_default_api_key writes.
Result<void> remove_default_api_key(Tx& tx, AppMode mode, const std::string& provider);

}  // namespace vexa::service
