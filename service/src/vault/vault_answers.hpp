// The credential store of an app mode as its routes answer it:
// {store, providers}, provider -> its masked credentials, oldest first. A
// write and the store it answers share one transaction, so the answer shows
// the store exactly as that write left it.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "crypto/secret_box.hpp"
#include "storage/database.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

Result<nlohmann::json> vault_store(Database& db, AppMode mode);
// The store with the new credential, also named alone as "credential".
Result<nlohmann::json> vault_store_after_create(Database& db, const SecretBox& box, AppMode mode,
                                                const NewCredential& credential);
// nullopt when the mode holds no credential with this id (nothing written).
Result<std::optional<nlohmann::json>> vault_store_after_update(Database& db, const SecretBox& box, AppMode mode,
                                                               const std::string& id, const CredentialChange& change);
Result<std::optional<nlohmann::json>> vault_store_after_remove(Database& db, AppMode mode, const std::string& id);

}  // namespace vexa::service
