/*
 * Stores several sealed credentials per provider and mode in provider_credentials and tracks which
 * one is the default. Creating, updating and removing go through make_default and hand_on_default,
 * which move the is_default flag between rows. Readers then pick a row by that flag, by enabled
 * and, in some cases, by auth type, and only the secret readers open the sealed bytes. The
 * functions work on the caller's Tx and do not commit, so operations made of several statements
 * rely on that transaction to hold together.
 */
#include "vault/credential_store.hpp"

#include <sodium.h>

#include <chrono>

namespace vexa::service {

namespace {

// read_row reads these columns by position, so a change of order or a new column here must be
// matched there.
constexpr const char* kColumns = "id, provider, label, auth_type, masked, enabled, is_default, created_at, updated_at";

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string random_id() {
    unsigned char bytes[12];
    randombytes_buf(bytes, sizeof bytes);
    // Two hex digits per byte plus the terminating NUL that sodium_bin2hex writes: 12 bytes need
    // 25 chars, and the finished id is "cred_" and 24 digits.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return std::string("cred_") + hex;
}

Credential read_row(const Statement& st) {
    Credential c;
    c.id = st.text(0);
    c.provider = st.text(1);
    c.label = st.text(2);
    // An auth type word that parse_auth_type does not know is read as an API key instead of
    // failing the whole row.
    c.auth_type = parse_auth_type(st.text(3)).value_or(AuthType::ApiKey);
    c.masked = st.text(4);
    c.enabled = st.integer(5) != 0;
    c.is_default = st.integer(6) != 0;
    c.created_ms = st.integer(7);
    c.updated_ms = st.integer(8);
    return c;
}

Result<std::optional<Credential>> find(Tx& tx, AppMode mode, const std::string& id) {
    static const std::string sql =
        std::string("SELECT ") + kColumns + " FROM provider_credentials WHERE mode = ?1 AND id = ?2";
    // The SQL string is static, so it is joined once and its c_str() stays valid for later calls.
    // Matching on mode as well as id means an id from another mode is reported as not found.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode)).bind(2, id);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<Credential>{};
    return std::optional<Credential>(read_row(st));
}

Result<std::int64_t> count_for(Tx& tx, AppMode mode, const std::string& provider) {
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(tx, "SELECT COUNT(*) FROM provider_credentials WHERE mode = ?1 AND provider = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, provider);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    return row ? st.integer(0) : 0;
}

// Clears the provider's default and sets it on id (enabled).
Result<void> make_default(Tx& tx, AppMode mode, const std::string& provider, const std::string& id) {
    {
        // The old default is cleared before the new one is set, so two rows of a provider are not
        // flagged at once between the statements. The row that is to become default is left out,
        // as it needs no clearing. The inner block ends this statement's scope before the next st
        // is declared.
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                          "UPDATE provider_credentials SET is_default = 0 WHERE mode = "
                                                          "?1 AND provider = ?2 AND is_default = 1 AND id <> ?3"));
        st.bind(1, app_mode_word(mode)).bind(2, provider).bind(3, id);
        VEXA_TRY(st.run());
    }
    // This matches on id alone, so the caller must pass the provider that the id belongs to;
    // otherwise another provider's default would have been cleared above. Setting enabled too
    // means a disabled credential comes back into use when it is made default.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "UPDATE provider_credentials SET is_default = 1, enabled = 1 "
                                                      "WHERE mode = ?1 AND id = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, id);
    return st.run();
}

// After the default went away: the oldest enabled credential takes over.
Result<void> hand_on_default(Tx& tx, AppMode mode, const std::string& provider) {
    // The NOT EXISTS guard makes this a no-op while any default is left, even a disabled one, so
    // it can be called without checking first. With no enabled row the subquery yields NULL,
    // nothing matches and the provider stays without a default. Rowid settles equal creation
    // times.
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx,
                                             "UPDATE provider_credentials SET is_default = 1 WHERE rowid = (SELECT "
                                             "rowid FROM provider_credentials WHERE mode = ?1 AND provider = ?2 AND "
                                             "enabled = 1 ORDER BY created_at, rowid LIMIT 1) AND NOT EXISTS (SELECT 1 "
                                             "FROM provider_credentials WHERE mode = ?1 AND provider = ?2 AND "
                                             "is_default = 1)"));
    st.bind(1, app_mode_word(mode)).bind(2, provider);
    return st.run();
}

// Expects a bound statement that selects nonce and sealed as columns 0 and 1, and reads only its
// first row. No row gives an empty optional; a failed open is passed on as an error.
Result<std::optional<std::string>> open_sealed(Statement& st, const SecretBox& box) {
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<std::string>{};
    VEXA_ASSIGN_OR_RETURN(std::string clear, box.open(SealedValue{st.blob(0), st.blob(1)}));
    return std::optional<std::string>(std::move(clear));
}

// Finds the default only if it is an API key. A default admin key gives nothing, and a disabled
// default is still returned.
Result<std::optional<Credential>> default_api_key(Tx& tx, AppMode mode, const std::string& provider) {
    static const std::string sql = std::string("SELECT ") + kColumns +
                                   " FROM provider_credentials WHERE mode = ?1 AND provider = ?2 AND is_default = 1 "
                                   "AND auth_type = 'api_key'";
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode)).bind(2, provider);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<Credential>{};
    return std::optional<Credential>(read_row(st));
}

}  // namespace

std::optional<AuthType> parse_auth_type(std::string_view word) {
    if (word == "api_key") return AuthType::ApiKey;
    if (word == "admin_key") return AuthType::AdminKey;
    return std::nullopt;
}

std::string_view auth_type_word(AuthType type) { return type == AuthType::AdminKey ? "admin_key" : "api_key"; }

Result<std::vector<Credential>> list_credentials(Tx& tx, AppMode mode) {
    static const std::string sql = std::string("SELECT ") + kColumns +
                                   " FROM provider_credentials WHERE mode = ?1 ORDER BY provider, created_at, rowid";
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode));
    std::vector<Credential> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back(read_row(st));
    }
    return out;
}

Result<Credential> create_credential(Tx& tx, const SecretBox& box, AppMode mode, const NewCredential& c) {
    // Counted before the insert, so 0 means this is the provider's first credential. The count
    // also names unlabelled ones: with 2 present the new label is "Key 3".
    VEXA_ASSIGN_OR_RETURN(std::int64_t existing, count_for(tx, mode, c.provider));
    std::string label = c.label;
    if (label.empty()) label = existing == 0 ? "Default" : "Key " + std::to_string(existing + 1);
    const std::string id = random_id();
    const std::int64_t now = now_ms();
    SealedValue sealed = box.seal(c.secret);
    {
        // The row starts enabled but not default, as the flag is left to the helpers below.
        // Parameter 9 fills both created_at and updated_at, so a new row has equal times.
        VEXA_ASSIGN_OR_RETURN(auto st,
                              Statement::prepare(tx,
                                                 "INSERT INTO provider_credentials (id, mode, provider, label, "
                                                 "auth_type, nonce, sealed, masked, enabled, is_default, created_at, "
                                                 "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 1, 0, ?9, ?9)"));
        st.bind(1, id)
            .bind(2, app_mode_word(mode))
            .bind(3, c.provider)
            .bind(4, label)
            .bind(5, auth_type_word(c.auth_type));
        st.bind_blob(6, sealed.nonce).bind_blob(7, sealed.sealed).bind(8, mask_secret(c.secret)).bind(9, now);
        VEXA_TRY(st.run());
    }
    // The first credential becomes default whether asked to or not. Otherwise hand_on_default only
    // acts if the provider has lost its default, and then the oldest enabled row gets it, which
    // may be the new one.
    if (existing == 0 || c.make_default) VEXA_TRY(make_default(tx, mode, c.provider, id));
    else VEXA_TRY(hand_on_default(tx, mode, c.provider));
    // Read back after the default was settled, so the returned is_default is what the table now
    // holds.
    VEXA_ASSIGN_OR_RETURN(auto made, find(tx, mode, id));
    if (!made) return fail(ErrorKind::Other, "credential vanished");
    return std::move(*made);
}

Result<bool> update_credential(Tx& tx, const SecretBox& box, AppMode mode, const std::string& id,
                               const CredentialChange& change) {
    // Read before any write: it tells an unknown id (false) from a real change and supplies the
    // provider for make_default.
    VEXA_ASSIGN_OR_RETURN(auto current, find(tx, mode, id));
    if (!current) return false;
    const std::string m(app_mode_word(mode));
    if (change.label) {
        VEXA_ASSIGN_OR_RETURN(
            auto st, Statement::prepare(tx, "UPDATE provider_credentials SET label = ?3 WHERE mode = ?1 AND id = ?2"));
        st.bind(1, m).bind(2, id).bind(3, *change.label);
        VEXA_TRY(st.run());
    }
    // Nonce, sealed bytes and mask change together, so the mask keeps describing the stored
    // secret. The id, auth type and creation time stay, and with them the row's place in the
    // oldest-first order.
    if (change.secret) {
        SealedValue sealed = box.seal(*change.secret);
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                          "UPDATE provider_credentials SET nonce = ?3, sealed = ?4, "
                                                          "masked = ?5 WHERE mode = ?1 AND id = ?2"));
        st.bind(1, m).bind(2, id).bind_blob(3, sealed.nonce).bind_blob(4, sealed.sealed);
        st.bind(5, mask_secret(*change.secret));
        VEXA_TRY(st.run());
    }
    // Disabling leaves is_default alone: a disabled default keeps its flag, and active_masked and
    // active_secret find nothing for that provider until it is enabled or another becomes default.
    if (change.enabled) {
        VEXA_ASSIGN_OR_RETURN(
            auto st,
            Statement::prepare(tx, "UPDATE provider_credentials SET enabled = ?3 WHERE mode = ?1 AND id = ?2"));
        st.bind(1, m).bind(2, id).bind(3, std::int64_t{*change.enabled ? 1 : 0});
        VEXA_TRY(st.run());
    }
    // Runs after the enabled change, so a request that both disables and makes default ends up
    // enabled.
    if (change.make_default) VEXA_TRY(make_default(tx, mode, current->provider, id));
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(tx, "UPDATE provider_credentials SET updated_at = ?3 WHERE mode = ?1 AND id = ?2"));
    st.bind(1, m).bind(2, id).bind(3, now_ms());
    VEXA_TRY(st.run());
    return true;
}

Result<bool> remove_credential(Tx& tx, AppMode mode, const std::string& id) {
    VEXA_ASSIGN_OR_RETURN(auto current, find(tx, mode, id));
    if (!current) return false;
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx, "DELETE FROM provider_credentials WHERE mode = ?1 AND id = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, id);
    VEXA_TRY(st.run());
    // Uses the flag read before the delete. The row must already be gone here, or the NOT EXISTS
    // guard in hand_on_default would see the old default and do nothing.
    if (current->is_default) VEXA_TRY(hand_on_default(tx, mode, current->provider));
    return true;
}

Result<void> clear_credentials(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "DELETE FROM provider_credentials WHERE mode = ?1"));
    st.bind(1, app_mode_word(mode));
    return st.run();
}

Result<std::map<std::string, std::string>> active_masked(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, masked FROM provider_credentials WHERE mode = "
                                                      "?1 AND is_default = 1 AND enabled = 1"));
    st.bind(1, app_mode_word(mode));
    std::map<std::string, std::string> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // Keyed by provider, which relies on there being one default each; with two, the later row
        // would win. Providers without an enabled default are absent from the map.
        out[st.text(0)] = st.text(1);
    }
    return out;
}

Result<std::optional<std::string>> active_secret(Tx& tx, const SecretBox& box, AppMode mode,
                                                 const std::string& provider) {
    // The auth type is not checked, so this returns an admin key when that is the default. Callers
    // that need a certain type use usable_secret.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT nonce, sealed FROM provider_credentials WHERE mode = ?1 "
                                                      "AND provider = ?2 AND is_default = 1 AND enabled = 1"));
    st.bind(1, app_mode_word(mode)).bind(2, provider);
    return open_sealed(st, box);
}

Result<std::optional<std::string>> usable_secret(Tx& tx, const SecretBox& box, AppMode mode,
                                                 const std::string& provider, AuthType type) {
    // Here the default is a preference, not a condition: DESC puts is_default 1 ahead of 0, then
    // the oldest row wins. If the default is an admin key and an API key is asked for, the oldest
    // enabled API key is used.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT nonce, sealed FROM provider_credentials WHERE mode = ?1 "
                                                      "AND provider = ?2 AND auth_type = ?3 AND enabled = 1 ORDER BY "
                                                      "is_default DESC, created_at, rowid LIMIT 1"));
    st.bind(1, app_mode_word(mode)).bind(2, provider).bind(3, auth_type_word(type));
    return open_sealed(st, box);
}

Result<void> put_default_api_key(Tx& tx, const SecretBox& box, AppMode mode, const std::string& provider,
                                 const std::string& secret) {
    VEXA_ASSIGN_OR_RETURN(auto current, default_api_key(tx, mode, provider));
    // An existing default API key is replaced in place, keeping its id and label, and is enabled
    // again if it was off.
    if (current) {
        CredentialChange change;
        change.secret = secret;
        change.enabled = true;
        VEXA_ASSIGN_OR_RETURN(bool found, update_credential(tx, box, mode, current->id, change));
        (void)found;
        return {};
    }
    // Also reached when the default is an admin key. The last field is make_default, so the new
    // API key takes over the flag while the admin key stays stored.
    NewCredential c{provider, "Default", AuthType::ApiKey, secret, true};
    VEXA_ASSIGN_OR_RETURN(auto made, create_credential(tx, box, mode, c));
    (void)made;
    return {};
}

Result<void> remove_default_api_key(Tx& tx, AppMode mode, const std::string& provider) {
    VEXA_ASSIGN_OR_RETURN(auto current, default_api_key(tx, mode, provider));
    // Nothing to remove counts as success, and a default admin key is left untouched. After a
    // removal, remove_credential passes the default to the oldest enabled credential of either
    // type.
    if (!current) return {};
    VEXA_ASSIGN_OR_RETURN(bool removed, remove_credential(tx, mode, current->id));
    (void)removed;
    return {};
}

}  // namespace vexa::service
