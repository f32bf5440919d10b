/*
 * Tallies a mode's requests per provider and capture method, and reads its total and newest stamp.
 * capture_counts sorts the kept counts through add_method_rows first, then adds the polled
 * buckets' requests, so both sources meet in one entry per provider. Nothing is held between
 * calls; each reads through the caller's transaction.
 */
#include "stats/capture_counts.hpp"

#include "stats/assistant_rows.hpp"
#include "stats/polled_rows.hpp"

namespace vexa::service {

void add_method_rows(CaptureCounts& c, std::string_view method, std::int64_t rows) {
    if (method == "proxy_request") c.proxy_request += rows;
    else if (method == kPolledCaptureMethod) c.polling_admin += rows;
    else if (method == kAssistantCaptureMethod) c.assistant_cloud += rows;
    else c.legacy_unknown += rows;
}

Result<std::map<std::string, CaptureCounts>> capture_counts(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, capture_method, requests FROM "
                                                      "request_capture_counts WHERE mode = ?1"));
    st.bind(1, app_mode_word(mode));
    std::map<std::string, CaptureCounts> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // Several stored words of one provider land in the same entry: 10 rows of proxy_request
        // and 3 of an unlisted word give 10 and legacy_unknown 3.
        add_method_rows(out[st.text(0)], st.text(1), st.integer(2));
    }
    VEXA_ASSIGN_OR_RETURN(auto polled, polled_requests_by_provider(tx, mode));
    // Added, not assigned, since stored rows may already have counted here; a provider known from
    // reports alone gets its entry now.
    for (const auto& [provider, requests] : polled) out[provider].polling_admin += requests;
    return out;
}

Result<CaptureTotals> capture_totals(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT (SELECT COALESCE(SUM(requests), 0) FROM "
                                                      "request_rollup WHERE mode = ?1 AND span_ms = 0),"
                                                      " (SELECT MAX(ts_ms) FROM requests WHERE mode = ?1)"));
    st.bind(1, app_mode_word(mode));
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    CaptureTotals out;
    if (row) out.captured = st.integer(0);
    // MAX over no rows is null, which leaves last_ms at 0.
    if (row && !st.is_null(1)) out.last_ms = st.integer(1);
    return out;
}

}  // namespace vexa::service
