/*
 * Reads and writes small text values in two SQLite tables: mode_documents, keyed by mode, space
 * and name, and device_values, keyed by name alone. Each function prepares one statement on the
 * caller's transaction, binds its arguments and steps or runs it, handing any failure back as the
 * Result. The mode is stored as the word app_mode_word gives, so changing a word would leave the
 * rows stored under the old one unreachable.
 */
#include "storage/kv.hpp"

#include <chrono>

namespace vexa::service {

// Fractions of a second are dropped: 1000.9 s after the epoch gives 1000.
std::int64_t unix_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Result<std::optional<std::string>> mode_document_get(Tx& tx, AppMode mode, std::string_view space,
                                                     std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx, "SELECT value FROM mode_documents WHERE mode = ?1 AND space = ?2 AND name = ?3"));
    st.bind(1, app_mode_word(mode)).bind(2, space).bind(3, name);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    // A missing row is a success holding no value, which callers can tell apart from a stored
    // empty string.
    if (!row) return std::optional<std::string>{};
    return std::optional<std::string>(st.text(0));
}

Result<std::vector<std::pair<std::string, std::string>>> mode_documents_list(Tx& tx, AppMode mode,
                                                                             std::string_view space) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx, "SELECT name, value FROM mode_documents WHERE mode = ?1 AND space = ?2 ORDER BY name"));
    st.bind(1, app_mode_word(mode)).bind(2, space);
    std::vector<std::pair<std::string, std::string>> out;
    while (true) {
        // A failure partway returns the error and drops the rows gathered so far; no match gives
        // an empty list.
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.emplace_back(st.text(0), st.text(1));
    }
    return out;
}

Result<void> mode_document_put(Tx& tx, AppMode mode, std::string_view space, std::string_view name,
                               std::string_view value) {
    // The upsert leans on the table's primary key (mode, space, name): a second put overwrites the
    // value and its time instead of failing.
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            tx,
            "INSERT INTO mode_documents (mode, space, name, value, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT (mode, space, name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at"));
    st.bind(1, app_mode_word(mode)).bind(2, space).bind(3, name).bind(4, value).bind(5, unix_now());
    return st.run();
}

Result<bool> mode_document_delete(Tx& tx, AppMode mode, std::string_view space, std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(
                     tx, "DELETE FROM mode_documents WHERE mode = ?1 AND space = ?2 AND name = ?3 RETURNING name"));
    st.bind(1, app_mode_word(mode)).bind(2, space).bind(3, name);
    // RETURNING yields a row only if one was deleted, and the primary key allows at most one, so
    // this single step gives the answer.
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    // After yielding a row the statement is not yet finished, so it is run on and a late failure
    // is still reported.
    if (row) VEXA_TRY(st.run());
    return row;
}

Result<void> mode_documents_clear(Tx& tx, AppMode mode, std::string_view space) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "DELETE FROM mode_documents WHERE mode = ?1 AND space = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, space);
    return st.run();
}

Result<std::optional<std::string>> device_value_get(Tx& tx, std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "SELECT value FROM device_values WHERE name = ?1"));
    st.bind(1, name);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<std::string>{};
    return std::optional<std::string>(st.text(0));
}

Result<void> device_value_put(Tx& tx, std::string_view name, std::string_view value) {
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(
                     tx,
                     "INSERT INTO device_values (name, value, updated_at) VALUES (?1, ?2, ?3) "
                     "ON CONFLICT (name) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at"));
    st.bind(1, name).bind(2, value).bind(3, unix_now());
    return st.run();
}

// Deleting an absent name succeeds too, and unlike mode_document_delete the caller is not told
// which happened.
Result<void> device_value_delete(Tx& tx, std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, "DELETE FROM device_values WHERE name = ?1"));
    st.bind(1, name);
    return st.run();
}

}  // namespace vexa::service
