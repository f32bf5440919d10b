/*
 * Turns report buckets into polled_usage rows that hold just the usage the proxy did not see. For
 * each bucket, store_polled_usage compares the report with the live proxied requests and the row
 * already stored, and writes when some amount has grown. Stored amounts therefore do not shrink,
 * and syncing the same report again adds nothing. The same comparison yields the delta handed back
 * to the caller, while polled_summaries totals the rows per provider.
 */
#include "collectors/polled_usage.hpp"

#include <algorithm>
#include <optional>

namespace vexa::service {

namespace {

// Used for the proxied, the stored and the new amounts alike. An empty cost means unknown, which
// is not the same as a cost of 0; requests_known likewise tells a missing count from zero.
struct Amounts {
    std::int64_t requests = 0;
    bool requests_known = true;
    std::int64_t input = 0, output = 0, cached = 0;
    std::optional<std::int64_t> cost;
};

// Sums the live proxied requests of one model within a bucket. The end is exclusive, so a request
// stamped exactly at midnight counts in the following day's bucket and not in both.
Result<Amounts> proxied(Tx& tx, const std::string& provider, const std::string& model_key, std::int64_t start,
                        std::int64_t end) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT COUNT(*), COALESCE(SUM(input_tokens), 0), "
                                                      "COALESCE(SUM(output_tokens), 0), COALESCE(SUM(cached_tokens), "
                                                      "0) FROM requests WHERE mode = 'live' AND provider = ?1 AND "
                                                      "model_key = ?2 AND ts_ms >= ?3 AND ts_ms < ?4"));
    st.bind(1, provider).bind(2, model_key).bind(3, start).bind(4, end);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    Amounts a;
    if (row) a = Amounts{st.integer(0), true, st.integer(1), st.integer(2), st.integer(3), std::nullopt};
    return a;
}

// An empty result means no row exists yet for this bucket, which the caller needs to tell a new
// row from a grown one.
Result<std::optional<Amounts>> stored(Tx& tx, const std::string& provider, const std::string& model_key,
                                      std::int64_t start) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT requests, input_tokens, output_tokens, cached_tokens, "
                                                      "cost_micros FROM polled_usage WHERE mode = 'live' AND provider "
                                                      "= ?1 AND model_key = ?2 AND bucket_start_ms = ?3"));
    st.bind(1, provider).bind(2, model_key).bind(3, start);
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row) return std::optional<Amounts>{};
    Amounts a;
    a.requests_known = !st.is_null(0);
    a.requests = a.requests_known ? st.integer(0) : 0;
    a.input = st.integer(1);
    a.output = st.integer(2);
    a.cached = st.integer(3);
    if (!st.is_null(4)) a.cost = st.integer(4);
    return std::optional<Amounts>(a);
}

// With 100 reported, 30 proxied and 50 stored the result is 70. If the proxied amount later rises
// to 60, the difference drops to 40 but 70 stays. The same maximum keeps the result from going
// negative when the proxy counted more than the report.
std::int64_t beyond(std::int64_t report, std::int64_t proxied_amount, std::int64_t already) {
    return std::max(already, report - proxied_amount);
}

}  // namespace

Result<SyncDelta> store_polled_usage(Tx& tx, const PriceTable& prices, const std::string& provider,
                                     const std::vector<UsageBucket>& buckets, std::int64_t now_ms) {
    SyncDelta delta;
    for (const UsageBucket& b : buckets) {
        const std::string model = b.model.empty() ? "unknown" : b.model;
        const std::string key = prices.model_key(provider, model);
        VEXA_ASSIGN_OR_RETURN(Amounts seen, proxied(tx, provider, key, b.start_ms, b.end_ms));
        VEXA_ASSIGN_OR_RETURN(auto before, stored(tx, provider, key, b.start_ms));
        // A bucket without a row starts from zeros and a known cost of 0, so its full amounts
        // count as added.
        Amounts was = before ? *before : Amounts{0, b.requests.has_value(), 0, 0, 0, std::int64_t{0}};
        Amounts next;
        next.requests_known = b.requests.has_value();
        next.requests = b.requests ? beyond(*b.requests, seen.requests, was.requests) : 0;
        next.input = beyond(b.input_tokens, seen.input, was.input);
        next.output = beyond(b.output_tokens, seen.output, was.output);
        // Each amount is worked out separately, so cached could come out above input; the cap
        // keeps it a part of input. Input 40 and cached 55 give 40.
        next.cached = std::min(next.input, beyond(b.cached_tokens, seen.cached, was.cached));
        bool grew = next.input > was.input || next.output > was.output || next.cached > was.cached ||
                    next.requests > was.requests;
        // Skipping the write also leaves stored_at_ms alone, so the provider's last ingest time
        // shows when usage last grew and not when it was last polled.
        if (!grew) continue;
        // A model without a catalogue price keeps an empty cost, stored as null.
        if (const CatalogModelRef* ref = prices.lookup(provider, model); ref && ref->price) {
            // Cache writes are billed on the bucket's share beyond the proxied rows.
            CacheWrites writes;
            if (b.input_tokens > 0) {
                // If 75 of 100 input tokens are beyond the proxied rows, 40 five-minute cache
                // writes count as 30. The check above avoids dividing by zero.
                double share = static_cast<double>(next.input) / static_cast<double>(b.input_tokens);
                writes.five_minute = static_cast<std::int64_t>(static_cast<double>(b.cache_write_5m) * share);
                writes.one_hour = static_cast<std::int64_t>(static_cast<double>(b.cache_write_1h) * share);
            }
            next.cost = cost_micros(*ref->price, next.input, next.output, next.cached, writes);
        }
        // On conflict the amounts, the cost and the stamp are replaced, while model and
        // bucket_end_ms keep what the first insert wrote.
        VEXA_ASSIGN_OR_RETURN(auto st,
                              Statement::prepare(tx,
                                                 "INSERT INTO polled_usage (mode, provider, model_key, model, "
                                                 "bucket_start_ms, bucket_end_ms, requests, input_tokens, "
                                                 "output_tokens, cached_tokens, cost_micros, stored_at_ms) VALUES "
                                                 "('live', ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11) ON CONFLICT "
                                                 "(mode, provider, model_key, bucket_start_ms) DO UPDATE SET requests "
                                                 "= excluded.requests, input_tokens = excluded.input_tokens, "
                                                 "output_tokens = excluded.output_tokens, cached_tokens = "
                                                 "excluded.cached_tokens, cost_micros = excluded.cost_micros, "
                                                 "stored_at_ms = excluded.stored_at_ms"));
        st.bind(1, provider).bind(2, key).bind(3, model).bind(4, b.start_ms).bind(5, b.end_ms);
        if (next.requests_known) st.bind(6, next.requests);
        else st.bind_null(6);
        st.bind(7, next.input).bind(8, next.output).bind(9, next.cached);
        if (next.cost) st.bind(10, *next.cost);
        else st.bind_null(10);
        st.bind(11, now_ms);
        VEXA_TRY(st.run());
        if (!before) ++delta.rows_added;
        delta.requests_added += next.requests - was.requests;
        // The cost is computed for the row's new total, so just the difference is added. A row
        // whose cost was unknown before adds its whole cost once a price is found.
        if (next.cost) delta.cost_added_micros += *next.cost - was.cost.value_or(0);
    }
    return delta;
}

// Covers live rows alone. SUM skips null costs, so they are counted apart and let the caller mark
// the total as partial.
Result<std::map<std::string, PolledSummary>> polled_summaries(Tx& tx) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, COUNT(*), COALESCE(MAX(stored_at_ms), 0), "
                                                      "COALESCE(SUM(cost_micros), 0), COALESCE(SUM(cost_micros IS "
                                                      "NULL), 0) FROM polled_usage WHERE mode = 'live' GROUP BY "
                                                      "provider"));
    std::map<std::string, PolledSummary> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out[st.text(0)] = PolledSummary{st.integer(1), st.integer(2), st.integer(3), st.integer(4)};
    }
    return out;
}

}  // namespace vexa::service
