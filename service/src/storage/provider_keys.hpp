// Provider API keys per app mode, sealed by SecretBox. project is empty for
// the global key of a provider. The capture proxy reads a key with
// load_provider_key; pages only ever see the masked form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/app_mode.hpp"
#include "crypto/secret_box.hpp"
#include "storage/database.hpp"

namespace vexa::service {

struct MaskedKey {
    std::string project;
    std::string provider;
    std::string masked;
};

Result<void> store_provider_key(Tx& tx, const SecretBox& box, AppMode mode, const std::string& project,
                                const std::string& provider, const std::string& key);
Result<void> delete_provider_key(Tx& tx, AppMode mode, const std::string& project, const std::string& provider);
Result<std::vector<MaskedKey>> list_masked_keys(Tx& tx, AppMode mode);
// The clear key, or nothing when none is stored.
Result<std::optional<std::string>> load_provider_key(Tx& tx, const SecretBox& box, AppMode mode,
                                                     const std::string& project, const std::string& provider);

}  // namespace vexa::service
