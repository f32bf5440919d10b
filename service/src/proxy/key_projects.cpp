#include "proxy/key_projects.hpp"

#include <sodium.h>

#include "core/app_mode.hpp"
#include "security/request_guard.hpp"
#include "storage/provider_keys.hpp"

namespace vexa::service {

namespace {

std::string key_hash(const std::string& provider, const std::string& key) {
    std::string input = provider;
    input.push_back('\0');
    input += key;
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(input.data()), input.size(), nullptr, 0);
    sodium_memzero(input.data(), input.size());
    return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

Result<std::string> fingerprint(Tx& tx) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            tx, "SELECT project, provider, nonce FROM provider_keys WHERE mode = ?1 ORDER BY project, provider"));
    st.bind(1, app_mode_word(AppMode::Live));
    std::string out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        for (int c = 0; c < 3; ++c) {
            std::string part = c == 2 ? st.blob(c) : st.text(c);
            out += std::to_string(part.size()) + ":" + part;
        }
    }
    return out;
}

}  // namespace

Result<std::string> KeyProjects::project_of(Tx& tx, const SecretBox& box, const std::string& provider,
                                            const std::string& key) {
    if (key.empty()) return std::string();
    const std::string hash = key_hash(provider, key);
    auto stamp = tx.stamp(StoreArea::Documents);
    std::lock_guard lock(mu_);
    if (!stamp || !fingerprint_stamp_ || *stamp != *fingerprint_stamp_) {
        fingerprint_stamp_.reset();
        VEXA_ASSIGN_OR_RETURN(std::string now, fingerprint(tx));
        if (now != stored_fingerprint_) {
            by_hash_.clear();
            stored_fingerprint_ = std::move(now);
        }
        if (stamp) fingerprint_stamp_ = *stamp;
    }
    if (auto it = by_hash_.find(hash); it != by_hash_.end()) return it->second;
    std::string project;
    VEXA_ASSIGN_OR_RETURN(auto keys, list_masked_keys(tx, AppMode::Live));
    for (const auto& k : keys) {
        if (k.project.empty() || k.provider != provider) continue;
        VEXA_ASSIGN_OR_RETURN(auto clear, load_provider_key(tx, box, AppMode::Live, k.project, provider));
        if (clear && token_matches(key, *clear)) {
            project = k.project;
            break;
        }
    }
    // Callers may present any number of different keys: the memory stays bounded.
    if (by_hash_.size() >= kMaxRemembered) by_hash_.clear();
    by_hash_.emplace(hash, project);
    return project;
}

}  // namespace vexa::service
