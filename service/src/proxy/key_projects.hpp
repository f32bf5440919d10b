// Which project's stored key a caller presented. Finding it means opening
// every stored project key, so answers are remembered by a hash of the
// presented key; they are dropped whenever the stored keys change (each
// write seals with a fresh nonce, so the nonces tell a change apart). The
// nonces are read again only when the store's documents may have changed.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "crypto/secret_box.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class KeyProjects {
public:
    // The project ('' for none) whose stored live key equals `key`, read
    // inside the caller's transaction of the store (the proxy reads its
    // admission in the same one).
    Result<std::string> project_of(Tx& tx, const SecretBox& box, const std::string& provider, const std::string& key);

private:
    static constexpr std::size_t kMaxRemembered = 1024;
    std::mutex mu_;
    std::string stored_fingerprint_;
    std::optional<StoreStamp> fingerprint_stamp_;  // the documents' stamp when the fingerprint was read
    std::map<std::string, std::string> by_hash_;   // hash of provider and key -> project
};

}  // namespace vexa::service
