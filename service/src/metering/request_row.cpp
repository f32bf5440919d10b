/*
 * Stores requests and reads them back as sums or entries over a time window. A reservation row is
 * inserted first, and the insert of the final row deletes it; reservations left over are settled
 * through that same insert. The window queries read only the requests table, so a reservation
 * counts in them only once it is settled. All of it runs on the caller's Tx and nothing here
 * commits.
 */
#include "metering/request_row.hpp"

namespace vexa::service {

namespace {

// Stores NULL for a missing figure, which keeps unknown apart from a real zero.
void bind_optional(Statement& st, int index, const std::optional<std::int64_t>& v) {
    if (v) st.bind(index, *v);
    else st.bind_null(index);
}

}  // namespace

// These words are stored in the outcome column, so changing one leaves the rows already written
// with the old word.
const char* request_outcome_word(RequestOutcome outcome) {
    switch (outcome) {
        case RequestOutcome::Complete: return "complete";
        case RequestOutcome::UpstreamCut: return "upstream_cut";
        case RequestOutcome::UpstreamError: return "upstream_error";
        case RequestOutcome::ClientAbort: return "client_abort";
        case RequestOutcome::Unsettled: return "unsettled";
    }
    return "complete";
}

// The insert and the delete share one transaction, so a request is not left both stored and
// reserved, or neither. A row without a reservation_id is only inserted.
Result<void> insert_request_row(Tx& tx, const RequestRow& row) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx,
                           "INSERT INTO requests (mode, ts_ms, provider, model, model_key, project, endpoint, "
                           "input_tokens, output_tokens,"
                           " cached_tokens, latency_ms, status, cost_micros, capture_method, streamed, outcome)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)"));
    st.bind(1, app_mode_word(row.mode))
        .bind(2, row.ts_ms)
        .bind(3, row.provider)
        .bind(4, row.model)
        .bind(5, row.model_key);
    st.bind(6, row.project).bind(7, row.endpoint);
    bind_optional(st, 8, row.input_tokens);
    bind_optional(st, 9, row.output_tokens);
    bind_optional(st, 10, row.cached_tokens);
    st.bind(11, row.latency_ms).bind(12, static_cast<std::int64_t>(row.status));
    bind_optional(st, 13, row.cost_micros);
    st.bind(14, row.capture_method).bind(15, static_cast<std::int64_t>(row.streamed ? 1 : 0));
    st.bind(16, std::string_view(request_outcome_word(row.outcome)));
    VEXA_TRY(st.run());
    if (!row.reservation_id) return ok();
    VEXA_ASSIGN_OR_RETURN(auto drop, Statement::prepare(tx, "DELETE FROM request_reservations WHERE id = ?1"));
    drop.bind(1, *row.reservation_id);
    return drop.run();
}

// Stores what is known before an answer exists. The returned id has to be put in the row's
// reservation_id before insert_request_row, or the reservation stays behind. The reserved cost
// comes from the parameter; row.cost_micros is not read.
Result<std::int64_t> insert_reservation_row(Tx& tx, const RequestRow& row, std::optional<std::int64_t> cost_micros) {
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx,
                           "INSERT INTO request_reservations (mode, ts_ms, provider, model, model_key, project,"
                           " endpoint, streamed, capture_method, cost_micros)"
                           " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"));
    st.bind(1, app_mode_word(row.mode)).bind(2, row.ts_ms).bind(3, row.provider).bind(4, row.model);
    st.bind(5, row.model_key).bind(6, row.project).bind(7, row.endpoint);
    st.bind(8, static_cast<std::int64_t>(row.streamed ? 1 : 0)).bind(9, row.capture_method);
    bind_optional(st, 10, cost_micros);
    VEXA_TRY(st.run());
    return tx.last_insert_id();
}

// Takes every reservation whatever its age, so it must run while no request is in flight: a live
// one would be stored as Unsettled and lose its reservation. Returns how many were settled.
Result<std::int64_t> settle_abandoned_reservations(Tx& tx) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT id, mode, ts_ms, provider, model, model_key, project,"
                                                      " endpoint, streamed, capture_method, cost_micros"
                                                      " FROM request_reservations ORDER BY id"));
    // All rows are collected before any is settled, because insert_request_row deletes from the
    // very table this query is still reading.
    std::vector<RequestRow> rows;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        RequestRow r;
        r.reservation_id = st.integer(0);
        auto mode = parse_app_mode(st.text(1));
        // A mode word that does not parse counts as Live, so the row is still settled.
        r.mode = mode ? *mode : AppMode::Live;
        r.ts_ms = st.integer(2);
        r.provider = st.text(3);
        r.model = st.text(4);
        r.model_key = st.text(5);
        r.project = st.text(6);
        r.endpoint = st.text(7);
        r.streamed = st.integer(8) != 0;
        r.capture_method = st.text(9);
        // What it was reserved at is what the budgets held for it; its
        // tokens were never reported, so they stay unknown.
        if (!st.is_null(10)) r.cost_micros = st.integer(10);
        r.outcome = RequestOutcome::Unsettled;
        rows.push_back(std::move(r));
    }
    // The first failure returns at once, with the earlier rows already moved inside the
    // transaction; rolling back is up to the caller.
    for (const auto& r : rows) VEXA_TRY(insert_request_row(tx, r));
    return static_cast<std::int64_t>(rows.size());
}

Result<WindowSums> window_sums(Tx& tx, AppMode mode, std::int64_t since_ms, const ScopeFilter& scope) {
    return window_sums_between(tx, mode, since_ms, INT64_MAX, scope);
}

// The window includes since_ms and excludes until_ms, so windows that meet share no row: one
// stamped 1000 falls in 1000 to 2000, not in 0 to 1000. An empty scope field matches every row.
Result<WindowSums> window_sums_between(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                       const ScopeFilter& scope) {
    // Each token count is defaulted to 0 before adding, since NULL plus a number is NULL: a row
    // with 50 input tokens and unknown output adds 50 rather than dropping out. A row with no cost
    // still counts as a request but adds nothing to the cost. The outer COALESCE covers an empty
    // window, where SUM gives NULL.
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(
                     tx,
                     "SELECT COUNT(*), COALESCE(SUM(cost_micros), 0), COALESCE(SUM(COALESCE(input_tokens, 0) + "
                     "COALESCE(output_tokens, 0)), 0)"
                     " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?6"
                     " AND (?3 = '' OR provider = ?3) AND (?4 = '' OR model_key = ?4) AND (?5 = '' OR project = ?5)"));
    st.bind(1, app_mode_word(mode))
        .bind(2, since_ms)
        .bind(3, scope.provider)
        .bind(4, scope.model_key)
        .bind(5, scope.project)
        .bind(6, until_ms);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    WindowSums s;
    if (row) {
        s.requests = st.integer(0);
        s.cost_micros = st.integer(1);
        s.tokens = st.integer(2);
    }
    return s;
}

// Uses the same scope rule and token sum as window_sums, but gives one entry per row, oldest
// first, so that a caller can tell when each leaves the window.
Result<std::vector<WindowEntry>> window_entries(Tx& tx, AppMode mode, std::int64_t since_ms, const ScopeFilter& scope) {
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx,
                                             "SELECT ts_ms, COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)"
                                             " FROM requests WHERE mode = ?1 AND ts_ms >= ?2"
                                             " AND (?3 = '' OR provider = ?3) AND (?4 = '' OR model_key = ?4) AND (?5 "
                                             "= '' OR project = ?5) ORDER BY ts_ms"));
    st.bind(1, app_mode_word(mode))
        .bind(2, since_ms)
        .bind(3, scope.provider)
        .bind(4, scope.model_key)
        .bind(5, scope.project);
    std::vector<WindowEntry> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back({st.integer(0), st.integer(1)});
    }
    return out;
}

}  // namespace vexa::service
