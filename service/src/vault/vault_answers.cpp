/*
 * Turns the credential store into the JSON its routes answer. The read and the three writes all
 * end in store_json, which regroups the flat list by provider; the writes call it on the
 * transaction they just changed. A failed step leaves as an error Result, while an id the mode
 * doesn't hold leaves as an empty optional.
 */
#include "vault/vault_answers.hpp"

#include "stats/row_sums.hpp"

namespace vexa::service {

namespace {

using Json = nlohmann::json;

// Credential has no field for the secret, so only the masked form can reach an answer.
Json credential_json(const Credential& c) {
    return {{"id", c.id},
            {"provider", c.provider},
            {"label", c.label},
            {"auth_type", auth_type_word(c.auth_type)},
            {"masked", c.masked},
            {"enabled", c.enabled},
            {"is_default", c.is_default},
            {"created_at", iso_utc_ms(c.created_ms)},
            {"updated_at", iso_utc_ms(c.updated_ms)}};
}

Result<Json> store_json(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto all, list_credentials(tx, mode));
    // Starts as an object because a default Json is null; a mode without credentials thus answers
    // {}.
    Json providers = Json::object();
    // Appending keeps the list's oldest-first order within each provider's array.
    for (const auto& c : all) {
        if (!providers.contains(c.provider)) providers[c.provider] = Json::array();
        providers[c.provider].push_back(credential_json(c));
    }
    return Json{{"store", app_mode_word(mode)}, {"providers", std::move(providers)}};
}

}  // namespace

Result<Json> vault_store(Database& db, AppMode mode) {
    return db.read([&](Tx& tx) { return store_json(tx, mode); });
}

Result<Json> vault_store_after_create(Database& db, const SecretBox& box, AppMode mode,
                                      const NewCredential& credential) {
    return db.write([&](Tx& tx) -> Result<Json> {
        VEXA_ASSIGN_OR_RETURN(Credential made, create_credential(tx, box, mode, credential));
        VEXA_ASSIGN_OR_RETURN(Json store, store_json(tx, mode));
        store["credential"] = credential_json(made);
        return store;
    });
}

Result<std::optional<Json>> vault_store_after_update(Database& db, const SecretBox& box, AppMode mode,
                                                     const std::string& id, const CredentialChange& change) {
    return db.write([&](Tx& tx) -> Result<std::optional<Json>> {
        VEXA_ASSIGN_OR_RETURN(bool found, update_credential(tx, box, mode, id, change));
        // An unknown id ends here as a successful empty answer, before the store is listed.
        if (!found) return std::optional<Json>{};
        VEXA_ASSIGN_OR_RETURN(Json store, store_json(tx, mode));
        return std::optional<Json>(std::move(store));
    });
}

Result<std::optional<Json>> vault_store_after_remove(Database& db, AppMode mode, const std::string& id) {
    return db.write([&](Tx& tx) -> Result<std::optional<Json>> {
        VEXA_ASSIGN_OR_RETURN(bool found, remove_credential(tx, mode, id));
        if (!found) return std::optional<Json>{};
        VEXA_ASSIGN_OR_RETURN(Json store, store_json(tx, mode));
        return std::optional<Json>(std::move(store));
    });
}

}  // namespace vexa::service
