/*
 * Stores and reads the event log, the sealed values, the pending receipts and the Web Push
 * subscriptions. The functions work inside the caller's transaction and do not commit, so several
 * calls take effect or are undone together. An event enters through insert_event and gets its
 * outcome through finish_event; the newest and cooldown queries then go by its status word. Sealed
 * values and subscriptions pass through SecretBox on the way in and are opened only by the reads
 * that return their text. Apart from the sealed values, rows are kept apart by app mode.
 */
#include "notifications/store.hpp"

#include "crypto/secret_box.hpp"

namespace vexa::service::notifications {

namespace {

// The order is a contract with read_event, which reads by position from id at 0 to sent_ms at 11.
// A column added or moved here must be changed there too.
constexpr const char* kEventColumns =
    "id, channel, event_key, event_type, severity, status, detail, recipient, destination_key, cooldown_ms, "
    "created_ms, sent_ms";

// The statement must stand on a row selected with kEventColumns. A null sent_ms leaves the field
// unset, so "not sent" stays distinct from a time of 0.
DeliveryEvent read_event(const Statement& st) {
    DeliveryEvent e;
    e.id = st.integer(0);
    e.channel = st.text(1);
    e.event_key = st.text(2);
    e.event_type = st.text(3);
    e.severity = st.text(4);
    e.status = st.text(5);
    e.detail = st.text(6);
    e.recipient = st.text(7);
    e.destination_key = st.text(8);
    e.cooldown_ms = st.integer(9);
    e.created_ms = st.integer(10);
    if (!st.is_null(11)) e.sent_ms = st.integer(11);
    return e;
}

// Steps until no row is left, so no match gives an empty vector. An error on the way drops the
// rows read so far.
Result<std::vector<DeliveryEvent>> read_events(Statement& st) {
    std::vector<DeliveryEvent> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back(read_event(st));
    }
    return out;
}

}  // namespace

// Returns the new row's id, which finish_event needs later; the id inside e is ignored. A cooldown
// longer than kMaxCooldownMinutes would end early, because cooling_sql no longer looks at rows
// that old.
Result<std::int64_t> insert_event(Tx& tx, AppMode mode, const DeliveryEvent& e) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "INSERT INTO notification_events (mode, channel, event_key, "
                                                      "event_type, severity, status, detail, recipient, "
                                                      "destination_key, cooldown_ms, created_ms, sent_ms) VALUES "
                                                      "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"));
    st.bind(1, app_mode_word(mode)).bind(2, e.channel).bind(3, e.event_key).bind(4, e.event_type);
    st.bind(5, e.severity).bind(6, e.status).bind(7, e.detail).bind(8, e.recipient).bind(9, e.destination_key);
    st.bind(10, e.cooldown_ms).bind(11, e.created_ms);
    if (e.sent_ms) st.bind(12, *e.sent_ms);
    else st.bind_null(12);
    VEXA_TRY(st.run());
    // SQLite keeps this value per connection, so it must be read before anything else is inserted.
    // The query gives exactly one row, which is why the step's answer is not looked at.
    VEXA_ASSIGN_OR_RETURN(auto id, Statement::prepare(tx, "SELECT last_insert_rowid()"));
    VEXA_TRY(id.step());
    return id.integer(0);
}

// Replaces status, detail and sent_ms together, so passing no sent_ms clears an earlier one.
// created_ms and cooldown_ms stay, so a cooldown counts from the insert and not from the outcome.
// An id that matches no row changes nothing and still succeeds.
Result<void> finish_event(Tx& tx, std::int64_t id, std::string_view status, std::string_view detail,
                          std::optional<std::int64_t> sent_ms) {
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx,
                                             "UPDATE notification_events SET status = ?2, detail = ?3, sent_ms = ?4 "
                                             "WHERE id = ?1"));
    st.bind(1, id).bind(2, status).bind(3, detail);
    if (sent_ms) st.bind(4, *sent_ms);
    else st.bind_null(4);
    return st.run();
}

// Newest first, with the higher id winning among events of the same millisecond. In SQLite a
// negative limit would mean no limit at all.
Result<std::vector<DeliveryEvent>> recent_events(Tx& tx, AppMode mode, std::string_view channel, int limit) {
    static const std::string sql = std::string("SELECT ") + kEventColumns +
                                   " FROM notification_events WHERE mode = ?1 AND channel = ?2 "
                                   "ORDER BY created_ms DESC, id DESC LIMIT ?3";
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode)).bind(2, channel).bind(3, static_cast<std::int64_t>(limit));
    return read_events(st);
}

Result<NewestEvents> newest_events(Tx& tx, AppMode mode, std::string_view channel) {
    // One arm per status word, each a seek of the (mode, channel, status,
    // created_ms) index for its newest row; an IN list over the words would
    // walk the channel's history back to the newest match instead.
    static const std::string sql = [] {
        std::string s;
        for (const char* status :
             {"provider_accepted", "delivery_unverified", "delivered", "failed", "cooldown", "confirmed"}) {
            if (!s.empty()) s += " UNION ALL ";
            // SQLite allows ORDER BY and LIMIT only after the last arm of a UNION ALL, so each arm
            // is wrapped in its own subquery. The arms share ?1 and ?2, so two binds serve them
            // all.
            s += std::string("SELECT * FROM (SELECT ") + kEventColumns +
                 " FROM notification_events WHERE mode = ?1 AND channel = ?2 AND status = '" + status +
                 "' ORDER BY created_ms DESC, id DESC LIMIT 1)";
        }
        return s;
    }();
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode)).bind(2, channel);
    VEXA_ASSIGN_OR_RETURN(auto rows, read_events(st));
    NewestEvents out;
    for (auto& e : rows) {
        // The three words not named here all compete for the sent slot. A status added to the list
        // above without a branch here would land there too.
        auto& slot = e.status == "failed"      ? out.failed
                     : e.status == "cooldown"  ? out.cooldown
                     : e.status == "confirmed" ? out.confirmed
                                               : out.sent;
        // The arms come back in no promised order, so the newest must be picked by hand. If an
        // accepted event has id 5 and a delivered one id 7, both created at 1000, the one with id
        // 7 is kept.
        if (!slot || e.created_ms > slot->created_ms || (e.created_ms == slot->created_ms && e.id > slot->id))
            slot = std::move(e);
    }
    return out;
}

namespace {

// Rows older than the longest cooldown hold none, which bounds the scan by
// the created_ms index.
const std::string& cooling_sql() {
    // The text ends inside the WHERE clause, so callers can add conditions or an ORDER BY, and
    // must bind ?1 to ?3 alike. The exact test is created_ms + cooldown_ms > now: an event from
    // 1000 with a cooldown of 60000 still holds at 60999 and no longer at 61000. 'sending' is in
    // the list so that a send still under way already holds its cooldown, while a failed one holds
    // none.
    static const std::string sql = std::string("SELECT ") + kEventColumns +
                                   " FROM notification_events WHERE mode = ?1 AND channel = ?2 AND cooldown_ms > 0 "
                                   "AND created_ms > ?3 - " +
                                   std::to_string(kMaxCooldownMinutes * 60000) +
                                   " AND created_ms + cooldown_ms > ?3 AND status IN ('sending', "
                                   "'delivery_unverified', 'delivered')";
    return sql;
}

}  // namespace

Result<std::vector<DeliveryEvent>> cooling_events(Tx& tx, AppMode mode, std::string_view channel, std::int64_t now_ms) {
    static const std::string sql = cooling_sql() + " ORDER BY created_ms DESC, id DESC";
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode)).bind(2, channel).bind(3, now_ms);
    return read_events(st);
}

// Both keys must match, so a cooldown on one destination does not hold back the same event for
// another. Of several matches the newest is returned, and nullopt means that nothing is cooling
// down.
Result<std::optional<DeliveryEvent>> cooling_event(Tx& tx, AppMode mode, std::string_view channel,
                                                   std::string_view event_key, std::string_view destination_key,
                                                   std::int64_t now_ms) {
    static const std::string sql =
        cooling_sql() + " AND event_key = ?4 AND destination_key = ?5 ORDER BY created_ms DESC, id DESC LIMIT 1";
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
    st.bind(1, app_mode_word(mode)).bind(2, channel).bind(3, now_ms).bind(4, event_key).bind(5, destination_key);
    VEXA_ASSIGN_OR_RETURN(auto rows, read_events(st));
    if (rows.empty()) return std::optional<DeliveryEvent>{};
    return std::optional<DeliveryEvent>(std::move(rows[0]));
}

// Keeps one row for each scope and name: a second save overwrites the first. The shown text is
// written without sealing, so the caller must not pass a secret in it.
Result<void> put_sealed(Tx& tx, const SecretBox& box, std::string_view scope, std::string_view name,
                        std::string_view plain, std::string_view shown, std::int64_t now_ms) {
    SealedValue v = box.seal(plain);
    // The nonce belongs to the sealed bytes and has to be replaced along with them; an old nonce
    // beside new bytes could not be opened.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "INSERT INTO notification_sealed (scope, name, nonce, sealed, "
                                                      "shown, updated_ms) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                                                      "ON CONFLICT (scope, name) DO UPDATE SET nonce = excluded.nonce, "
                                                      "sealed = excluded.sealed, shown = excluded.shown, "
                                                      "updated_ms = excluded.updated_ms"));
    st.bind(1, scope).bind(2, name).bind_blob(3, v.nonce).bind_blob(4, v.sealed).bind(5, shown).bind(6, now_ms);
    return st.run();
}

// Separates two cases that callers must not mix up: nullopt means that nothing was saved, while a
// row that does not open is an error.
Result<std::optional<SealedEntry>> get_sealed(Tx& tx, const SecretBox& box, std::string_view scope,
                                              std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT nonce, sealed, shown, updated_ms FROM "
                                                      "notification_sealed WHERE scope = ?1 AND name = ?2"));
    st.bind(1, scope).bind(2, name);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<SealedEntry>{};
    VEXA_ASSIGN_OR_RETURN(std::string plain, box.open(SealedValue{st.blob(0), st.blob(1)}));
    return std::optional<SealedEntry>(SealedEntry{std::move(plain), st.text(2), st.integer(3)});
}

// Reads the unsealed column alone, so it needs no SecretBox and works even where the sealed part
// could not be opened.
Result<std::optional<std::string>> sealed_shown(Tx& tx, std::string_view scope, std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT shown FROM notification_sealed WHERE scope = ?1 AND "
                                                      "name = ?2"));
    st.bind(1, scope).bind(2, name);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<std::string>{};
    return std::optional<std::string>(st.text(0));
}

// RETURNING makes the delete yield a row when something was removed, and that row becomes the
// answer. Deleting a name that was not saved gives false, not an error.
Result<bool> delete_sealed(Tx& tx, std::string_view scope, std::string_view name) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "DELETE FROM notification_sealed WHERE scope = ?1 AND name = ?2 "
                                                      "RETURNING name"));
    st.bind(1, scope).bind(2, name);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    // The first step stops at the returned row, so the statement is run on to finish and not left
    // in the middle of its result. Without a row it has already ended.
    if (row) VEXA_TRY(st.run());
    return row;
}

// The other receipt functions find a row by mode and channel alone, so a new code has to take the
// place of the pending one. Wrong tries start again at 0, so the new code does not inherit the old
// count.
Result<void> put_receipt(Tx& tx, AppMode mode, std::string_view channel, std::string_view code_digest,
                         std::int64_t created_ms) {
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx,
                                             "INSERT OR REPLACE INTO notification_receipts (mode, channel, "
                                             "code_digest, created_ms, wrong_tries) VALUES (?1, ?2, ?3, ?4, 0)"));
    st.bind(1, app_mode_word(mode)).bind(2, channel).bind(3, code_digest).bind(4, created_ms);
    return st.run();
}

// Returns the row as stored and judges nothing: whether the code is too old or was tried too often
// is left to the caller.
Result<std::optional<PendingReceipt>> get_receipt(Tx& tx, AppMode mode, std::string_view channel) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT code_digest, created_ms, wrong_tries FROM "
                                                      "notification_receipts WHERE mode = ?1 AND channel = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, channel);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<PendingReceipt>{};
    return std::optional<PendingReceipt>(PendingReceipt{st.text(0), st.integer(1), static_cast<int>(st.integer(2))});
}

// Adds one inside the statement, so no count has to be read first. The caller must commit even
// when it turns the code down, or the try is forgotten. With no pending receipt it changes nothing
// and still succeeds.
Result<void> count_wrong_try(Tx& tx, AppMode mode, std::string_view channel) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "UPDATE notification_receipts SET wrong_tries = wrong_tries + 1 "
                                                      "WHERE mode = ?1 AND channel = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, channel);
    return st.run();
}

// Succeeds also when no receipt is pending, so it can be called without looking first.
Result<void> delete_receipt(Tx& tx, AppMode mode, std::string_view channel) {
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx, "DELETE FROM notification_receipts WHERE mode = ?1 AND channel = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, channel);
    return st.run();
}

// Seals the whole subscription but leaves fingerprint and host readable, so rows can be found and
// listed without opening them. A replaced row takes now_ms as its created_ms, which moves it to
// the end of the lists sorted by that column.
Result<void> put_subscription(Tx& tx, const SecretBox& box, AppMode mode, std::string_view fingerprint,
                              std::string_view host, std::string_view subscription_json, std::int64_t now_ms) {
    SealedValue v = box.seal(subscription_json);
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "INSERT OR REPLACE INTO web_push_subscriptions (mode, "
                                                      "fingerprint, host, nonce, sealed, created_ms) VALUES "
                                                      "(?1, ?2, ?3, ?4, ?5, ?6)"));
    st.bind(1, app_mode_word(mode)).bind(2, fingerprint).bind(3, host).bind_blob(4, v.nonce).bind_blob(5, v.sealed);
    st.bind(6, now_ms);
    return st.run();
}

Result<std::vector<StoredSubscription>> list_subscriptions(Tx& tx, const SecretBox& box, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT fingerprint, host, nonce, sealed, created_ms FROM "
                                                      "web_push_subscriptions WHERE mode = ?1 ORDER BY created_ms"));
    st.bind(1, app_mode_word(mode));
    std::vector<StoredSubscription> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // One subscription that does not open fails the whole list; it is not skipped, so callers
        // never get a list that is silently short.
        VEXA_ASSIGN_OR_RETURN(std::string plain, box.open(SealedValue{st.blob(2), st.blob(3)}));
        out.push_back(StoredSubscription{st.text(0), st.text(1), std::move(plain), st.integer(4)});
    }
    return out;
}

// Opens nothing and so needs no SecretBox, which lets the status count subscriptions without
// unsealing them. The order is by created_ms, as in list_subscriptions.
Result<std::vector<std::string>> subscription_fingerprints(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT fingerprint FROM web_push_subscriptions WHERE mode = ?1 "
                                                      "ORDER BY created_ms"));
    st.bind(1, app_mode_word(mode));
    std::vector<std::string> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back(st.text(0));
    }
    return out;
}

// Removes the subscription in the given mode only; the same fingerprint under another mode stays.
// The result tells whether there was one, found through RETURNING as in delete_sealed.
Result<bool> delete_subscription(Tx& tx, AppMode mode, std::string_view fingerprint) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "DELETE FROM web_push_subscriptions WHERE mode = ?1 AND "
                                                      "fingerprint = ?2 RETURNING fingerprint"));
    st.bind(1, app_mode_word(mode)).bind(2, fingerprint);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (row) VEXA_TRY(st.run());
    return row;
}

}  // namespace vexa::service::notifications
