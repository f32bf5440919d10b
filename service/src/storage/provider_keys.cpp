/*
 * Keeps one sealed key per mode, project and provider in provider_keys. Storing writes the sealed
 * bytes and the masked text together, so listing reads the masked column and needs no SecretBox,
 * while loading hands nonce and sealed bytes back to the box. The functions run their statements
 * on the caller's Tx and do not commit it.
 */
#include "storage/provider_keys.hpp"

#include "storage/kv.hpp"

namespace vexa::service {

Result<void> store_provider_key(Tx& tx, const SecretBox& box, AppMode mode, const std::string& project,
                                const std::string& provider, const std::string& key) {
    SealedValue sealed = box.seal(key);
    // The conflict target needs a unique index or primary key on exactly these three columns. A
    // second store for the same triple replaces nonce, sealed bytes, mask and time in one
    // statement, so a nonce is not left beside bytes sealed with another.
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx,
                           "INSERT INTO provider_keys (mode, project, provider, nonce, sealed, masked, updated_at) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (mode, project, provider) DO UPDATE SET "
                           "nonce = excluded.nonce, sealed = excluded.sealed, masked = excluded.masked, updated_at = "
                           "excluded.updated_at"));
    st.bind(1, app_mode_word(mode)).bind(2, project).bind(3, provider);
    st.bind_blob(4, sealed.nonce).bind_blob(5, sealed.sealed).bind(6, mask_secret(key)).bind(7, unix_now());
    return st.run();
}

Result<void> delete_provider_key(Tx& tx, AppMode mode, const std::string& project, const std::string& provider) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx, "DELETE FROM provider_keys WHERE mode = ?1 AND project = ?2 AND provider = ?3"));
    st.bind(1, app_mode_word(mode)).bind(2, project).bind(3, provider);
    return st.run();
}

Result<std::vector<MaskedKey>> list_masked_keys(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            tx, "SELECT project, provider, masked FROM provider_keys WHERE mode = ?1 ORDER BY project, provider"));
    st.bind(1, app_mode_word(mode));
    std::vector<MaskedKey> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back(MaskedKey{st.text(0), st.text(1), st.text(2)});
    }
    return out;
}

Result<std::optional<std::string>> load_provider_key(Tx& tx, const SecretBox& box, AppMode mode,
                                                     const std::string& project, const std::string& provider) {
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(
                     tx, "SELECT nonce, sealed FROM provider_keys WHERE mode = ?1 AND project = ?2 AND provider = ?3"));
    st.bind(1, app_mode_word(mode)).bind(2, project).bind(3, provider);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    // No row is a success holding an empty optional, while a row that does not open is an error,
    // so callers can tell a missing key from an unreadable one.
    if (!row) return std::optional<std::string>{};
    VEXA_ASSIGN_OR_RETURN(std::string clear, box.open(SealedValue{st.blob(0), st.blob(1)}));
    return std::optional<std::string>(std::move(clear));
}

}  // namespace vexa::service
