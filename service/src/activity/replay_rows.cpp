/*
 * Reads the newest rows of the requests table for one mode and turns each into a JSON object.
 * replay_entries opens a database read and runs entries_in inside it, which binds the query and
 * steps through the rows in the order the query sorts them. A failed prepare or step is returned
 * as the error, so the caller gets the full list or none of it.
 */
#include "activity/replay_rows.hpp"

#include <optional>
#include <string>

#include "stats/row_sums.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

Result<Json> entries_in(Tx& tx, AppMode mode, std::size_t count) {
    // Rows with equal ts_ms are ordered by id, so the order stays fixed. The column numbers below
    // follow this SELECT list, from 0 (id) to 13 (outcome); a column added in the middle shifts
    // them.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT id, ts_ms, provider, model, latency_ms, input_tokens, "
                                                      "output_tokens, cached_tokens, cost_micros, project,"
                                                      " capture_method, status, endpoint, outcome FROM requests WHERE "
                                                      "mode = ?1 ORDER BY ts_ms DESC, id DESC LIMIT ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, static_cast<std::int64_t>(count));
    Json entries = Json::array();
    auto opt = [&](int col) { return st.is_null(col) ? Json(nullptr) : Json(st.integer(col)); };
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // Left empty for a null column, so an unknown cost stays distinct from a stored 0.
        std::optional<std::int64_t> cost;
        if (!st.is_null(8)) cost = st.integer(8);
        entries.push_back({{"id", "req-" + std::to_string(st.integer(0))},
                           {"timestamp", st.integer(1)},
                           {"provider", st.text(2)},
                           {"model", st.text(3)},
                           {"latency_ms", st.integer(4)},
                           {"tokens_in", opt(5)},
                           {"tokens_out", opt(6)},
                           {"cached_tokens", opt(7)},
                           {"cost", dollars_json(cost)},
                           {"project_name", st.text(9).empty() ? Json(nullptr) : Json(st.text(9))},
                           {"capture_method", st.text(10)},
                           {"status", st.integer(11)},
                           {"endpoint", st.text(12)},
                           {"outcome", st.text(13)},
                           // An incomplete request is priced from the usage seen before it ended.
                           {"cost_partial", st.text(13) != "complete"}});
    }
    return entries;
}

}  // namespace

Result<Json> replay_entries(Database& db, AppMode mode, std::size_t count) {
    return db.read([&](Tx& tx) { return entries_in(tx, mode, count); });
}

}  // namespace vexa::service
