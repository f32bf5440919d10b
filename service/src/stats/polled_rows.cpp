/*
 * Reads the polled usage buckets of a mode and shapes them for the statistics. polled_rows returns
 * single buckets, which polled_sums turns into group sums that can be added to those of request
 * rows; the other two functions let the database answer with a count per provider or one earliest
 * start. Demo modes are answered before any statement is prepared.
 */
#include "stats/polled_rows.hpp"

namespace vexa::service {

// For a window of 0 to 100, a bucket from 90 to 110 is taken by Starting and left out by Whole.
// One from 90 to 100 is taken by both, since the ends are exclusive; one starting at 100 is taken
// by neither.
Result<std::vector<PolledRow>> polled_rows(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                           PolledSpan span, const char* bucket_format) {
    std::vector<PolledRow> out;
    if (is_demo_mode(mode) || since_ms >= until_ms) return out;
    // Without a format the local bucket is null, and no local time is worked out.
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx,
                           "SELECT provider, model, model_key, bucket_start_ms, bucket_end_ms, requests, cost_micros,"
                           " input_tokens, output_tokens, cached_tokens,"
                           " strftime(?5, bucket_start_ms / 1000, 'unixepoch', 'localtime')"
                           " FROM polled_usage WHERE mode = ?1 AND bucket_start_ms >= ?2 AND bucket_start_ms < ?3"
                           " AND (?4 = 0 OR bucket_end_ms <= ?3) ORDER BY bucket_start_ms, provider, model_key"));
    st.bind(1, app_mode_word(mode))
        .bind(2, since_ms)
        .bind(3, until_ms)
        .bind(4, std::int64_t{span == PolledSpan::Whole ? 1 : 0});
    if (bucket_format) st.bind(5, std::string_view(bucket_format));
    else st.bind_null(5);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        PolledRow r;
        r.provider = st.text(0);
        r.model = st.text(1);
        r.model_key = st.text(2);
        r.start_ms = st.integer(3);
        r.end_ms = st.integer(4);
        // Null requests or cost stay unset instead of becoming 0, because polled_sums must tell an
        // unknown cost from a cost of nothing.
        if (!st.is_null(5)) r.requests = st.integer(5);
        if (!st.is_null(6)) r.cost_micros = st.integer(6);
        r.input_tokens = st.integer(7);
        r.output_tokens = st.integer(8);
        r.cached_tokens = st.integer(9);
        if (bucket_format) r.local_bucket = st.text(10);
        out.push_back(std::move(r));
    }
    return out;
}

GroupSums polled_sums(const PolledRow& r) {
    GroupSums g;
    g.requests = r.requests.value_or(0);
    g.polled_requests = g.requests;
    g.cost_micros = r.cost_micros;
    // A bucket has one cost for all its requests, so they are known or unknown together: 7
    // requests without a cost give 7 unknown-cost rows, with a cost 0.
    g.unknown_cost_rows = r.cost_micros ? 0 : g.requests;
    g.input_tokens = r.input_tokens;
    g.output_tokens = r.output_tokens;
    g.cached_tokens = r.cached_tokens;
    // Cached tokens are carried beside the total, not added to it: 100 in, 20 out and 30 cached
    // give 120.
    g.tokens = r.input_tokens + r.output_tokens;
    // The report covers the bucket; its start is the time it is known from.
    g.last_ts_ms = r.start_ms;
    return g;
}

Result<std::map<std::string, std::int64_t>> polled_requests_by_provider(Tx& tx, AppMode mode) {
    std::map<std::string, std::int64_t> out;
    if (is_demo_mode(mode)) return out;
    // Summed by the query: the answer needs only each provider's count.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, SUM(requests) FROM polled_usage WHERE mode = ?1"
                                                      " AND bucket_start_ms >= 0 GROUP BY provider"));
    st.bind(1, app_mode_word(mode));
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // SUM skips null counts and is null when a provider has no known count at all; that
        // provider is still listed, with 0.
        out[st.text(0)] += st.is_null(1) ? 0 : st.integer(1);
    }
    return out;
}

Result<std::int64_t> first_polled_start(Tx& tx, AppMode mode, std::int64_t since_ms) {
    if (is_demo_mode(mode)) return std::int64_t{0};
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT MIN(bucket_start_ms) FROM polled_usage WHERE mode = ?1 "
                                                      "AND bucket_start_ms >= ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, since_ms);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    // MIN over no buckets is one row holding null, so the null check is what turns "none" into 0.
    if (!row || st.is_null(0)) return std::int64_t{0};
    return st.integer(0);
}

}  // namespace vexa::service
