/*
 * Adds up request counts, costs, tokens, errors and latency for a time window, either per provider
 * and model or per provider and local hour or day. A window is cut into the longest ready-made
 * summary spans that fit inside it, and what is left at the edges is read from the request rows.
 * For group_sums and local_bucket_sums the assistant's rows are then subtracted if they are to be
 * left out, and polled buckets are added last. SummaryMemo keeps summary ranges until the store's
 * stamp changes, while WindowMemo keeps whole window results for one transaction and mode.
 */
#include "stats/row_sums.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <string_view>

#include "stats/assistant_rows.hpp"
#include "stats/polled_rows.hpp"
#include "support/local_date.hpp"

namespace vexa::service {

// Leaves provider and model alone, so the caller names the group. Windows are half-open and do not
// overlap, which is why plain addition counts no row twice.
void GroupSums::add(const GroupSums& o) {
    requests += o.requests;
    // An unset cost means no priced row so far, which differs from a cost of zero: unset plus 5
    // gives 5, 5 plus unset stays 5, and unset plus unset stays unset.
    if (o.cost_micros) cost_micros = cost_micros.value_or(0) + *o.cost_micros;
    unknown_cost_rows += o.unknown_cost_rows;
    tokens += o.tokens;
    unknown_token_rows += o.unknown_token_rows;
    input_tokens += o.input_tokens;
    output_tokens += o.output_tokens;
    cached_tokens += o.cached_tokens;
    last_ts_ms = std::max(last_ts_ms, o.last_ts_ms);
    error_rows += o.error_rows;
    latency_sum_ms += o.latency_sum_ms;
    polled_requests += o.polled_requests;
}

namespace {

constexpr std::int64_t kFiveMinutesMs = 5 * 60 * 1000;
constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;
// The spans of the summary rows, longest first; below the last one a
// window's edges are summed from the request rows.
constexpr std::int64_t kSpans[] = {kDayMs, kHourMs, kFiveMinutesMs};

// The extra "+ span) % span" makes values before zero round down too: with a span of 10, 17 gives
// 10 and -1 gives -10, where a bare remainder would give 0 for -1.
std::int64_t floor_to(std::int64_t v, std::int64_t span) { return v - ((v % span) + span) % span; }
// A value already on a boundary stays where it is: with a span of 10, 17 gives 20 but 20 gives 20.
// Without that case an aligned window would lose its first span to the edge queries.
std::int64_t ceil_to(std::int64_t v, std::int64_t span) {
    std::int64_t f = floor_to(v, span);
    return f == v ? f : f + span;
}

using ModelKey = std::pair<std::string, std::string>;
// Looked up by the text of a result row without copying it first.
struct ModelKeyLess {
    using is_transparent = void;
    // A and B can be a stored key or a pair of string views; both are compared as views, so the
    // two forms sort alike.
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        int c = std::string_view(a.first).compare(std::string_view(b.first));
        return c < 0 || (c == 0 && std::string_view(a.second) < std::string_view(b.second));
    }
};
using ModelSums = std::map<ModelKey, GroupSums, ModelKeyLess>;

// The names are copied only when a new entry is made, so the views need to live no longer than
// this call. The reference stays good while other entries are inserted, as std::map does not move
// its nodes.
GroupSums& entry_of(ModelSums& sums, std::string_view provider, std::string_view model) {
    auto it = sums.find(std::pair{provider, model});
    if (it == sums.end()) it = sums.emplace(ModelKey{provider, model}, GroupSums{}).first;
    return it->second;
}

// Adds one group into a map entry; the first contribution is copied whole so
// the latest time keeps its own value rather than a max with zero. (A polled
// share may count no requests, yet it has a time.)
void merge_into(GroupSums& into, const GroupSums& g) {
    // No requests and no time together mark an entry nothing was merged into yet. Testing requests
    // alone would let a later group overwrite a polled share that counts none.
    if (into.requests == 0 && into.last_ts_ms == 0) {
        // The whole copy below also brings g's names, which are empty when g comes from read_sums,
        // so the entry's own names are put back afterwards.
        std::string provider = into.provider, model = into.model;
        into = g;
        into.provider = std::move(provider);
        into.model = std::move(model);
    } else {
        into.add(g);
    }
}

// Reads eleven columns in a fixed order starting at `first`. The three model queries below select
// in this order after provider and model, so with first = 2 the cost is column 3; a column added
// or moved must change here and in each of them.
GroupSums read_sums(const Statement& st, int first) {
    GroupSums g;
    g.requests = st.integer(first);
    if (!st.is_null(first + 1)) g.cost_micros = st.integer(first + 1);
    g.unknown_cost_rows = st.integer(first + 2);
    g.tokens = st.integer(first + 3);
    g.unknown_token_rows = st.integer(first + 4);
    g.input_tokens = st.integer(first + 5);
    g.output_tokens = st.integer(first + 6);
    g.cached_tokens = st.integer(first + 7);
    g.last_ts_ms = st.integer(first + 8);
    g.error_rows = st.integer(first + 9);
    g.latency_sum_ms = st.integer(first + 10);
    return g;
}

// Adds each result row (provider, model, then the sums as read_sums reads them).
Result<void> merge_rows(Statement& st, ModelSums& out) {
    while (true) {
        // A failed step returns at once and leaves the rows merged so far in `out`, so callers
        // must drop the map on error.
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) return {};
        // The text views belong to the current result row; entry_of has copied what it needs
        // before the next step.
        merge_into(entry_of(out, st.text_view(0), st.text_view(1)), read_sums(st, 2));
    }
}

// The request rows of [since_ms, until_ms), added up here one by one: a
// window's edges hold a few minutes of rows, which the query would sort
// before grouping them.
Result<void> add_raw_models(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, ModelSums& out) {
    if (since_ms >= until_ms) return {};
    // Each row is shaped like a group of one: a literal 1 for the count, and 0 or 1 for the
    // unknown cost, unknown token and error flags. A row with status 200 still counts as an error
    // if its outcome is not 'complete'.
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            tx,
            "SELECT provider, model, 1, cost_micros, cost_micros IS NULL,"
            " COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0), input_tokens IS NULL OR output_tokens IS NULL,"
            " COALESCE(input_tokens, 0), COALESCE(output_tokens, 0), COALESCE(cached_tokens, 0), ts_ms,"
            " status = 0 OR status >= 400 OR outcome <> 'complete', latency_ms"
            " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3"));
    st.bind(1, app_mode_word(mode)).bind(2, since_ms).bind(3, until_ms);
    return merge_rows(st, out);
}

// The same sums grouped by the query (the reference for the summary rows).
Result<void> add_grouped_raw_models(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                    ModelSums& out) {
    if (since_ms >= until_ms) return {};
    // SUM skips NULL costs and is itself NULL when the whole group has none, which read_sums turns
    // into an unset cost. The expressions have to stay in step with those in add_raw_models, or
    // the two ways of summing drift apart.
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(tx,
                           "SELECT provider, model, COUNT(*), SUM(cost_micros), SUM(cost_micros IS NULL),"
                           " SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)), SUM(input_tokens IS NULL OR "
                           "output_tokens IS NULL),"
                           " SUM(COALESCE(input_tokens, 0)), SUM(COALESCE(output_tokens, 0)), "
                           "SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
                           " SUM(status = 0 OR status >= 400 OR outcome <> 'complete'), SUM(latency_ms)"
                           " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3 GROUP BY provider, model"));
    st.bind(1, app_mode_word(mode)).bind(2, since_ms).bind(3, until_ms);
    return merge_rows(st, out);
}

// Summary rows of one span with bucket_ms in [from, to), added up here
// rather than grouped by the query (which would sort them first).
Result<void> add_rollup_models(Tx& tx, AppMode mode, std::int64_t span, std::int64_t from, std::int64_t to,
                               ModelSums& out, SummaryMemo* kept) {
    if (from >= to) return {};
    if (kept) {
        // An empty kept list is a hit as well: it records that the range has no summary rows and
        // saves the query.
        if (const auto* sums = kept->find(mode, span, from, to)) {
            for (const auto& g : *sums) merge_into(entry_of(out, g.provider, g.model), g);
            return {};
        }
        // The range is read into a map of its own because `out` may already hold sums from other
        // parts of the window, which must not end up in the memo.
        ModelSums range;
        // Passing no memo makes the inner call go straight to the query, so the recursion is one
        // level deep.
        VEXA_TRY(add_rollup_models(tx, mode, span, from, to, range, nullptr));
        std::vector<GroupSums> sums;
        for (auto& [key, g] : range) {
            // Merged before g is moved into the list below. The kept copy then gets its names,
            // since a hit finds the map entry by g.provider and g.model.
            merge_into(entry_of(out, key.first, key.second), g);
            g.provider = key.first;
            g.model = key.second;
            sums.push_back(std::move(g));
        }
        // Reached only after a complete read, so a failed query never leaves a partial range
        // behind.
        kept->keep(mode, span, from, to, std::move(sums));
        return {};
    }
    // The CASE keeps "no known cost" apart from a cost of zero: 3 requests with 3 unknown costs
    // give NULL, while 3 requests with 1 unknown give the sum of the other two. There is one row
    // per bucket, so merge_rows adds up the buckets of a model.
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            tx,
            "SELECT provider, model, requests, CASE WHEN requests > unknown_cost_rows THEN known_cost_micros END,"
            " unknown_cost_rows, tokens, unknown_token_rows, input_tokens, output_tokens, cached_tokens,"
            " last_ts_ms, error_rows, latency_sum_ms"
            " FROM request_rollup WHERE mode = ?1 AND span_ms = ?2 AND bucket_ms >= ?3 AND bucket_ms < ?4"));
    st.bind(1, app_mode_word(mode)).bind(2, span).bind(3, from).bind(4, to);
    return merge_rows(st, out);
}

// [since_ms, until_ms) from the summary rows of kSpans[tier] and shorter,
// and the request rows at the edges.
Result<void> add_span_models(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, std::size_t tier,
                             ModelSums& out, SummaryMemo* kept) {
    // Works from the middle outwards. For 10:07 to 14:32 UTC no whole day fits, so the hour tier
    // takes 11:00 to 14:00. The left edge then takes five-minute rows from 10:10 to 11:00 and
    // request rows from 10:07 to 10:10; the right edge takes five-minute rows from 14:00 to 14:30
    // and request rows for the last two minutes. An edge that is already aligned is empty and ends
    // here.
    if (since_ms >= until_ms) return {};
    // Past the shortest span there is no summary left to use, which also ends the recursion.
    if (tier == std::size(kSpans)) return add_raw_models(tx, mode, since_ms, until_ms, out);
    const std::int64_t span = kSpans[tier];
    const std::int64_t a = ceil_to(since_ms, span), b = floor_to(until_ms, span);
    // No whole span fits, so the range goes down one tier undivided. Splitting it would count rows
    // twice: 10:07 to 10:50 at the hour tier has a = 11:00 and b = 10:00, and the two edges would
    // overlap.
    if (a >= b) return add_span_models(tx, mode, since_ms, until_ms, tier + 1, out, kept);
    VEXA_TRY(add_span_models(tx, mode, since_ms, a, tier + 1, out, kept));
    VEXA_TRY(add_rollup_models(tx, mode, span, a, b, out, kept));
    return add_span_models(tx, mode, b, until_ms, tier + 1, out, kept);
}

// The first and one past the last request time of a mode, from the index.
Result<std::pair<std::int64_t, std::int64_t>> stored_span(Tx& tx, AppMode mode) {
    // Two separate subqueries let SQLite answer each from one end of an index; MIN and MAX
    // together in a single SELECT would scan the rows.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT (SELECT MIN(ts_ms) FROM requests WHERE mode = ?1), "
                                                      "(SELECT MAX(ts_ms) FROM requests WHERE mode = ?1)"));
    st.bind(1, app_mode_word(mode));
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    // The query yields a row even for a mode without requests, with both columns NULL. The pair
    // {0, 0} is an empty span, and callers' overlap tests then find nothing to sum.
    if (!row || st.is_null(0)) return std::pair<std::int64_t, std::int64_t>{0, 0};
    // One is added to make the end exclusive: rows at 100 and 200 give {100, 201}.
    return std::pair<std::int64_t, std::int64_t>{st.integer(0), st.integer(1) + 1};
}

// The request rows' local buckets alone.
Result<BucketSums> request_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                       LocalBucket bucket);

// The buckets among `rows` (oldest first) wholly inside [since_ms,
// until_ms), added to their models.
void add_polled_models(const std::vector<PolledRow>& rows, std::int64_t since_ms, std::int64_t until_ms,
                       ModelSums& out) {
    // The binary search relies on the rows being ordered by start; with another order it could
    // skip rows that belong in the window.
    auto r = std::partition_point(rows.begin(), rows.end(), [&](const PolledRow& p) { return p.start_ms < since_ms; });
    // A bucket reaching past the end is skipped rather than ending the loop, since a shorter one
    // starting later may still fit: with the window ending at 100, a bucket from 60 to 120 is
    // passed over and one from 70 to 80 is counted.
    for (; r != rows.end() && r->start_ms < until_ms; ++r)
        if (r->end_ms <= until_ms) merge_into(entry_of(out, r->provider, r->model), polled_sums(*r));
}

// The polled buckets wholly inside the window, added to their models.
Result<void> add_polled_models(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, ModelSums& out) {
    VEXA_ASSIGN_OR_RETURN(auto rows, polled_rows(tx, mode, since_ms, until_ms, PolledSpan::Whole));
    add_polled_models(rows, since_ms, until_ms, out);
    return {};
}

// The polled buckets starting in the window, added at their local bucket.
Result<void> add_polled_buckets(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, const char* format,
                                BucketSums& out) {
    // A bucket goes wholly to the window and local bucket it starts in, even if it ends after
    // until_ms, whereas the per-model sums leave such a bucket out. The format has to be the one
    // used for the request rows, or the keys would not meet.
    VEXA_ASSIGN_OR_RETURN(auto rows, polled_rows(tx, mode, since_ms, until_ms, PolledSpan::Starting, format));
    for (const PolledRow& r : rows) merge_into(out[{r.local_bucket, r.provider}], polled_sums(r));
    return {};
}

// Empties the map it is given. The list comes out in key order, by provider and then by model.
std::vector<GroupSums> grouped(ModelSums&& models, Grouping grouping) {
    std::vector<GroupSums> out;
    if (grouping == Grouping::ProviderModel) {
        for (auto& [key, g] : models) {
            g.provider = key.first;
            g.model = key.second;
            out.push_back(std::move(g));
        }
        return out;
    }
    std::map<std::string, GroupSums> providers;
    // merge_into keeps the entry's own names, which are still empty here, so the provider is
    // filled in from the key in the next loop.
    for (auto& [key, g] : models) merge_into(providers[key.first], g);
    for (auto& [provider, g] : providers) {
        g.provider = provider;
        g.model.clear();
        out.push_back(std::move(g));
    }
    return out;
}

// The text is both the strftime format and the form of the bucket keys, so it has to be shared by
// the queries whose results are matched by key. Either form sorts as text in time order.
const char* bucket_format(LocalBucket bucket) { return bucket == LocalBucket::Hour ? "%Y-%m-%d %H:00:00" : "%Y-%m-%d"; }

// Fills in only the count, the cost, the unknown cost rows and the tokens; the other fields keep
// their defaults.
Result<void> add_raw_buckets(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, LocalBucket bucket,
                             BucketSums& out) {
    if (since_ms >= until_ms) return {};
    VEXA_ASSIGN_OR_RETURN(
        auto st,
        Statement::prepare(
            tx,
            "SELECT strftime(?4, ts_ms / 1000, 'unixepoch', 'localtime') AS b, provider, COUNT(*), SUM(cost_micros),"
            " SUM(cost_micros IS NULL), SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0))"
            " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3 GROUP BY b, provider"));
    st.bind(1, app_mode_word(mode))
        .bind(2, since_ms)
        .bind(3, until_ms)
        .bind(4, std::string_view(bucket_format(bucket)));
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        GroupSums g;
        g.requests = st.integer(2);
        if (!st.is_null(3)) g.cost_micros = st.integer(3);
        g.unknown_cost_rows = st.integer(4);
        g.tokens = st.integer(5);
        // Adds to the entry rather than setting it, because `out` may already hold summary hours
        // or another edge of the same local day.
        out[{st.text(0), st.text(1)}].add(g);
    }
    return {};
}

Result<BucketSums> request_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                       LocalBucket bucket) {
    BucketSums out;
    VEXA_TRY(add_raw_buckets(tx, mode, since_ms, until_ms, bucket, out));
    return out;
}

}  // namespace

// Reads the request rows without summary rows or memo, so it can serve to check group_sums. It
// does not take the assistant's rows out, which group_sums does when they are left out.
Result<std::vector<GroupSums>> raw_group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                              Grouping grouping) {
    ModelSums models;
    VEXA_TRY(add_grouped_raw_models(tx, mode, since_ms, until_ms, models));
    VEXA_TRY(add_polled_models(tx, mode, since_ms, until_ms, models));
    return grouped(std::move(models), grouping);
}

namespace {

// One assistant row as a group's share.
GroupSums sums_of(const AssistantRow& r) {
    // Must count a row just as the queries on the request rows do, or take_out would leave a
    // remainder. A row with 120 input tokens and no output count gives 120 tokens and one unknown
    // token row.
    GroupSums g;
    g.requests = 1;
    g.cost_micros = r.cost_micros;
    g.unknown_cost_rows = r.cost_micros ? 0 : 1;
    g.tokens = r.input_tokens.value_or(0) + r.output_tokens.value_or(0);
    g.unknown_token_rows = r.input_tokens && r.output_tokens ? 0 : 1;
    g.input_tokens = r.input_tokens.value_or(0);
    g.output_tokens = r.output_tokens.value_or(0);
    g.cached_tokens = r.cached_tokens.value_or(0);
    g.last_ts_ms = r.ts_ms;
    g.error_rows = r.failed ? 1 : 0;
    g.latency_sum_ms = r.latency_ms;
    return g;
}

// A group without a row's share (the latest time stays: it is a bound).
void take_out(GroupSums& from, const GroupSums& part) {
    // The counts go down first because the test for known cost rows must see what remains.
    from.requests -= part.requests;
    from.unknown_cost_rows -= part.unknown_cost_rows;
    if (part.cost_micros && from.cost_micros) *from.cost_micros -= *part.cost_micros;
    // With no priced row left the cost goes back to unset instead of reading as a known zero. Of 3
    // requests, 2 without a cost and one costing 500, taking out the priced one leaves 2 requests
    // and no cost.
    if (from.known_cost_rows() <= 0) from.cost_micros.reset();
    from.tokens -= part.tokens;
    from.unknown_token_rows -= part.unknown_token_rows;
    from.input_tokens -= part.input_tokens;
    from.output_tokens -= part.output_tokens;
    from.cached_tokens -= part.cached_tokens;
    from.error_rows -= part.error_rows;
    from.latency_sum_ms -= part.latency_sum_ms;
}

// The assistant's rows of [since_ms, until_ms) among `rows` (oldest first)
// taken back out of the sums.
void leave_out_assistant(const std::vector<AssistantRow>& rows, std::int64_t since_ms, std::int64_t until_ms,
                         ModelSums& models) {
    // Needs the rows oldest first, and lets one list serve several windows without scanning it
    // from the start.
    auto r = std::partition_point(rows.begin(), rows.end(), [&](const AssistantRow& a) { return a.ts_ms < since_ms; });
    for (; r != rows.end() && r->ts_ms < until_ms; ++r) {
        auto it = models.find(std::pair{std::string_view(r->provider), std::string_view(r->model)});
        // A lookup, not entry_of: subtracting from a freshly made group would turn its counts
        // negative.
        if (it == models.end()) continue;
        take_out(it->second, sums_of(*r));
        // A group made up of the assistant's requests alone disappears from the result instead of
        // staying as a row of zeros.
        if (it->second.requests <= 0) models.erase(it);
    }
}

// `assistant`: the assistant's rows to leave out (null: they are counted);
// it and `polled` may hold rows outside the window.
Result<std::vector<GroupSums>> group_sums_over(Tx& tx, AppMode mode,
                                               const std::pair<std::int64_t, std::int64_t>& stored,
                                               std::int64_t since_ms, std::int64_t until_ms, Grouping grouping,
                                               SummaryMemo* kept, const std::vector<AssistantRow>* assistant,
                                               const std::vector<PolledRow>& polled) {
    ModelSums models;
    const std::int64_t s = since_ms, u = until_ms;
    // An empty mode, stored as {0, 0}, ends in this first branch for any window. If the window
    // covers all stored rows, the all-time row is enough: it is kept with span 0 at bucket 0, so
    // the range from 0 to 1 selects just that one.
    if (std::max(s, stored.first) >= std::min(u, stored.second)) {
        // No request row in the window.
    } else if (s <= stored.first && u >= stored.second) {
        // Every stored row: the all-time summary.
        VEXA_TRY(add_rollup_models(tx, mode, 0, 0, 1, models, kept));
    } else {
        // Past the newest row nothing is stored: ending the window on a day
        // boundary there spares the empty edge queries.
        const std::int64_t end = u >= stored.second ? ceil_to(stored.second, kDayMs) : u;
        // With the newest row at 15:18 and the window ending at 15:20, the end moves to the next
        // UTC midnight and today is read as one day row. That changes no sum, as there are no rows
        // in the added time.
        VEXA_TRY(add_span_models(tx, mode, s, end, 0, models, kept));
    }
    // Subtracting comes before the polled shares are added: a group erased for having no requests
    // left would otherwise take its polled share with it. Both steps use the window as asked for,
    // not the extended end.
    if (assistant) leave_out_assistant(*assistant, s, u, models);
    add_polled_models(polled, s, u, models);
    return grouped(std::move(models), grouping);
}

// Checked only in SummaryMemo::refresh, so the number of ranges can pass it between two refreshes.
constexpr std::size_t kMostKeptRanges = 1024;

}  // namespace

// The one-off form: it reads the stored span, the assistant's rows and the polled rows for this
// window alone and uses no memo. For several windows in one transaction WindowMemo shares these
// reads.
Result<std::vector<GroupSums>> group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                          Grouping grouping) {
    VEXA_ASSIGN_OR_RETURN(auto stored, stored_span(tx, mode));
    VEXA_ASSIGN_OR_RETURN(bool left_out, assistant_rows_left_out(tx, mode));
    std::vector<AssistantRow> assistant;
    if (left_out) {
        VEXA_ASSIGN_OR_RETURN(assistant, assistant_rows(tx, mode, since_ms, until_ms));
    }
    VEXA_ASSIGN_OR_RETURN(auto polled, polled_rows(tx, mode, since_ms, until_ms, PolledSpan::Whole));
    return group_sums_over(tx, mode, stored, since_ms, until_ms, grouping, nullptr, left_out ? &assistant : nullptr,
                           polled);
}

// Has to run before find or keep is used with a transaction, as the ranges carry no stamp of their
// own. One changed stamp drops them all, whichever mode or time the change touched. If reading the
// stamp fails, the memo stays as it was.
Result<void> SummaryMemo::refresh(Tx& tx) {
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Requests));
    // Ranges whose window edges have moved on are never asked for again.
    if (stamp != stamp_ || ranges_.size() > kMostKeptRanges) ranges_.clear();
    stamp_ = stamp;
    return {};
}

// The pointer leads into the memo and is good until a refresh clears it or keep replaces that
// range, so use it up before calling either.
const std::vector<GroupSums>* SummaryMemo::find(AppMode mode, std::int64_t span, std::int64_t from,
                                                std::int64_t to) const {
    auto it = ranges_.find(Range{mode, span, from, to});
    return it == ranges_.end() ? nullptr : &it->second;
}

void SummaryMemo::keep(AppMode mode, std::int64_t span, std::int64_t from, std::int64_t to,
                       std::vector<GroupSums> sums) {
    ranges_.insert_or_assign(Range{mode, span, from, to}, std::move(sums));
}

// Holds the transaction by reference, so it must not outlive it. `kept` may be null, in which case
// each summary range is read from the store.
WindowMemo::WindowMemo(Tx& tx, AppMode mode, SummaryMemo* kept) : tx_(tx), mode_(mode), kept_(kept) {}
WindowMemo::~WindowMemo() = default;

// Extends the rows held backwards in time. Asking first from 500 reads everything from 500 on;
// asking then from 200 reads only 200 to 500; asking from 300 after that reads nothing.
Result<void> WindowMemo::read_from(std::int64_t since_ms) {
    if (read_from_ && *read_from_ <= since_ms) return {};
    // Only what lies before the rows held: each row is read once however
    // the windows are asked for.
    const std::int64_t until = read_from_ ? *read_from_ : INT64_MAX;
    // Chosen by start rather than as whole buckets, because `until` is just the seam to the rows
    // already held: a bucket from 490 to 510 would be lost at a seam of 500. Whether a bucket fits
    // a window is tested later, in add_polled_models.
    VEXA_ASSIGN_OR_RETURN(auto polled, polled_rows(tx_, mode_, since_ms, until, PolledSpan::Starting));
    // The older rows go in front to keep the list oldest first, as the binary searches over it
    // require.
    polled_.insert(polled_.begin(), std::make_move_iterator(polled.begin()), std::make_move_iterator(polled.end()));
    if (assistant_left_out_) {
        VEXA_ASSIGN_OR_RETURN(auto rows, assistant_rows(tx_, mode_, since_ms, until));
        assistant_.insert(assistant_.begin(), std::make_move_iterator(rows.begin()),
                          std::make_move_iterator(rows.end()));
    }
    read_from_ = since_ms;
    return {};
}

// Sums are kept per window by provider and model, the finer grouping, and the provider grouping is
// derived from them. Asking for both groupings of a window therefore costs one read.
Result<std::vector<GroupSums>> WindowMemo::sums(std::int64_t since_ms, std::int64_t until_ms, Grouping grouping) {
    auto key = std::pair{since_ms, until_ms};
    auto it = by_model_.find(key);
    if (it == by_model_.end()) {
        // Done once per memo: the ranges are checked against the store before any is used. stored_
        // is set last, so a failure on the way makes the next call start over.
        if (!stored_) {
            if (kept_) VEXA_TRY(kept_->refresh(tx_));
            VEXA_ASSIGN_OR_RETURN(auto stored, stored_span(tx_, mode_));
            VEXA_ASSIGN_OR_RETURN(assistant_left_out_, assistant_rows_left_out(tx_, mode_));
            stored_ = stored;
        }
        // Has to follow the step above, since assistant_left_out_ decides whether the assistant's
        // rows are read along with the polled ones.
        VEXA_TRY(read_from(since_ms));
        VEXA_ASSIGN_OR_RETURN(auto models,
                              group_sums_over(tx_, mode_, *stored_, since_ms, until_ms, Grouping::ProviderModel, kept_,
                                              assistant_left_out_ ? &assistant_ : nullptr, polled_));
        it = by_model_.emplace(key, std::move(models)).first;
    }
    if (grouping == Grouping::ProviderModel) return it->second;
    ModelSums models;
    // Works on copies, as the kept list must stay whole for later calls.
    for (const auto& g : it->second) merge_into(models[{g.provider, g.model}], g);
    return grouped(std::move(models), Grouping::Provider);
}

// The counterpart of local_bucket_sums that reads the request rows alone, with no summary rows and
// without taking out the assistant's rows.
Result<BucketSums> raw_local_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                         LocalBucket bucket) {
    VEXA_ASSIGN_OR_RETURN(BucketSums out, request_bucket_sums(tx, mode, since_ms, until_ms, bucket));
    VEXA_TRY(add_polled_buckets(tx, mode, since_ms, until_ms, bucket_format(bucket), out));
    return out;
}

namespace {

// Local buckets from the hourly summary rows, and the request rows at the edges.
Result<BucketSums> hourly_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                      LocalBucket bucket, const std::pair<std::int64_t, std::int64_t>& stored) {
    BucketSums out;
    const std::int64_t s = since_ms, u = until_ms;
    if (std::max(s, stored.first) >= std::min(u, stored.second)) return out;
    std::int64_t h0 = ceil_to(s, kHourMs), h1 = floor_to(u, kHourMs);
    // No whole hour fits, as in 10:20 to 10:50, where h0 is 11:00 and h1 is 10:00; the rows are
    // summed directly. A window from 10:20 to 13:40 has h0 = 11:00 and h1 = 13:00, with an edge on
    // each side.
    if (h0 >= h1) return request_bucket_sums(tx, mode, s, u, bucket);
    // A UTC hour belongs to one local bucket when its first and last
    // millisecond fall in the same one; in a zone whose offset is not whole
    // hours they do not, and the rows themselves are summed instead.
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(
                     tx,
                     "SELECT strftime(?5, bucket_ms / 1000, 'unixepoch', 'localtime'),"
                     " strftime(?5, (bucket_ms + ?4 - 1) / 1000, 'unixepoch', 'localtime'), provider, SUM(requests),"
                     " CASE WHEN SUM(requests) > SUM(unknown_cost_rows) THEN SUM(known_cost_micros) END, "
                     "SUM(unknown_cost_rows), SUM(tokens)"
                     " FROM request_rollup WHERE mode = ?1 AND span_ms = ?4 AND bucket_ms >= ?2 AND bucket_ms < ?3 "
                     "GROUP BY bucket_ms, provider"));
    // Grouping is by UTC hour and not by local bucket, so that the loop can test each hour on its
    // own.
    st.bind(1, app_mode_word(mode))
        .bind(2, h0)
        .bind(3, h1)
        .bind(4, kHourMs)
        .bind(5, std::string_view(bucket_format(bucket)));
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        std::string first = st.text(0);
        // At an offset of 5:30 the UTC hour 10:00 runs from 15:30 to 16:30 local time and cannot
        // be split between two hourly buckets. What was gathered so far is dropped with `out`, and
        // the whole window is summed from the rows.
        if (first != st.text(1)) return request_bucket_sums(tx, mode, s, u, bucket);
        GroupSums g;
        g.requests = st.integer(3);
        if (!st.is_null(4)) g.cost_micros = st.integer(4);
        g.unknown_cost_rows = st.integer(5);
        g.tokens = st.integer(6);
        out[{std::move(first), st.text(2)}].add(g);
    }
    // The edges are read only once the loop has accepted every hour, so that falling back wastes
    // no queries.
    VEXA_TRY(add_raw_buckets(tx, mode, s, h0, bucket, out));
    VEXA_TRY(add_raw_buckets(tx, mode, h1, u, bucket, out));
    return out;
}

// The first instant of the local day `days` after the one holding ms.
std::optional<std::int64_t> local_midnight(std::int64_t ms, int days) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    if (!localtime_r(&secs, &tm)) return std::nullopt;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    // mktime carries an overflowing day into the next month, so the 31st plus one becomes the 1st.
    // Adding 24 hours instead would miss midnight on days when the clocks change.
    tm.tm_mday += days;
    // Lets mktime work out whether summer time applies on the target day, which may differ from
    // the day of ms.
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    // -1 is how mktime reports failure.
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<std::int64_t>(t) * 1000;
}

// Half-open like the windows. whole_local_days builds them back to back, each starting where the
// previous one ends, and the search in daily_bucket_sums depends on that order.
struct LocalDay {
    std::int64_t start, end;
    std::string date;
    bool whole_row = true;  // every local-day row overlapping it spans it exactly
};

// The whole local days inside [since_ms, until_ms), where "whole" also takes
// a day running past the newest stored row; empty when this zone's days
// cannot be laid out (then the caller sums hours).
std::vector<LocalDay> whole_local_days(std::int64_t since_ms, std::int64_t until_ms,
                                       const std::pair<std::int64_t, std::int64_t>& stored) {
    constexpr std::size_t kMostDays = 4000;
    std::vector<LocalDay> days;
    // Begins no earlier than the day of the oldest row, so a window reaching far back does not
    // list years of empty days.
    auto first = local_midnight(std::max(since_ms, stored.first), 0);
    if (!first) return {};
    std::int64_t start = *first;
    // The window begins within this day, so it is left to the hourly sums: a window from 09:00 on
    // the 5th has its first whole day on the 6th.
    if (start < since_ms) {
        auto next = local_midnight(start, 1);
        if (!next) return {};
        start = *next;
    }
    while (start < std::min(until_ms, stored.second)) {
        auto end = local_midnight(start, 1);
        // An end that does not advance would keep the loop going. Reaching the limit gives up
        // altogether instead of returning a shortened list.
        if (!end || *end <= start || days.size() == kMostDays) return {};
        // A last day cut off by the window counts as whole only if no stored row lies past the
        // window. With the window ending at 15:00, a newest row at 14:50 lets today in and one at
        // 15:10 keeps it out.
        if (*end > until_ms && until_ms < stored.second) break;
        // The date is checked at both ends and just before the start, since a computed midnight
        // may miss the true start of the day where the clocks change around it.
        std::string date = local_date_of(start);
        // Each instant of the span must carry the day's date.
        if (local_date_of(*end - 1) != date || local_date_of(start - 1) == date) return {};
        days.push_back({start, *end, std::move(date)});
        start = *end;
    }
    return days;
}

// Daily buckets: each whole local day from its local-day rows, the partial
// days at the edges (and any day whose rows do not span it exactly) from
// the hourly rows.
Result<BucketSums> daily_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                     const std::pair<std::int64_t, std::int64_t>& stored) {
    std::vector<LocalDay> days = whole_local_days(since_ms, until_ms, stored);
    if (days.empty()) return hourly_bucket_sums(tx, mode, since_ms, until_ms, LocalBucket::Day, stored);
    // Runs parallel to `days`: sums[i] holds the providers of days[i]. The transparent comparison
    // allows lookup by a string view.
    std::vector<std::map<std::string, GroupSums, std::less<>>> sums(days.size());
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT day_start_ms, day_end_ms, provider, requests, CASE WHEN "
                                                      "requests > unknown_cost_rows THEN known_cost_micros END,"
                                                      " unknown_cost_rows, tokens FROM request_local_days WHERE mode = "
                                                      "?1 AND day_start_ms >= ?2 AND day_start_ms < ?3"));
    // A day of another zone that overlaps the first one starts less than two days before it.
    st.bind(1, app_mode_word(mode)).bind(2, days.front().start - 2 * kDayMs).bind(3, days.back().end);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // The search finds the first day ending after a, the earliest this row can overlap, and
        // the loop goes on while days start before b.
        const std::int64_t a = st.integer(0), b = st.integer(1);
        auto it =
            std::upper_bound(days.begin(), days.end(), a, [](std::int64_t t, const LocalDay& d) { return t < d.end; });
        for (; it != days.end() && it->start < b; ++it) {
            if (it->start != a || it->end != b) {
                // A row laid out for another zone, say 22:00 to 22:00, overlaps two of these days
                // and marks both. The flag can come after other shares were added, so it is looked
                // at only when all rows have been read.
                it->whole_row = false;
                continue;
            }
            GroupSums g;
            g.requests = st.integer(3);
            if (!st.is_null(4)) g.cost_micros = st.integer(4);
            g.unknown_cost_rows = st.integer(5);
            g.tokens = st.integer(6);
            const std::string_view provider = st.text_view(2);
            auto& day = sums[static_cast<std::size_t>(it - days.begin())];
            auto e = day.find(provider);
            if (e == day.end()) e = day.emplace(std::string(provider), GroupSums{}).first;
            e->second.add(g);
        }
    }
    BucketSums out;
    // An empty range gives no buckets, so it may be called for an edge that does not exist.
    auto add_hourly = [&](std::int64_t from, std::int64_t to) -> Result<void> {
        VEXA_ASSIGN_OR_RETURN(auto part, hourly_bucket_sums(tx, mode, from, to, LocalBucket::Day, stored));
        for (auto& [key, g] : part) out[key].add(g);
        return {};
    };
    VEXA_TRY(add_hourly(since_ms, days.front().start));
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (!days[i].whole_row) {
            // The shares gathered in sums[i] are ignored here, as adding them too would count
            // requests twice. The day may end past until_ms, but only where nothing is stored.
            VEXA_TRY(add_hourly(days[i].start, days[i].end));
            continue;
        }
        for (auto& [provider, g] : sums[i]) out[{days[i].date, provider}].add(g);
    }
    // If the last day runs past the window there is no edge left to add.
    if (days.back().end < until_ms) VEXA_TRY(add_hourly(days.back().end, until_ms));
    return out;
}

}  // namespace

// Request sums come first, then the assistant's rows are taken out, then polled shares are added;
// the same order as in group_sums_over, so that erasing an emptied bucket cannot drop a polled
// share. `extras` may be null.
Result<BucketSums> local_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                     LocalBucket bucket, BucketExtras* extras) {
    VEXA_ASSIGN_OR_RETURN(auto stored, stored_span(tx, mode));
    VEXA_ASSIGN_OR_RETURN(BucketSums sums, bucket == LocalBucket::Day
                                               ? daily_bucket_sums(tx, mode, since_ms, until_ms, stored)
                                               : hourly_bucket_sums(tx, mode, since_ms, until_ms, bucket, stored));
    VEXA_ASSIGN_OR_RETURN(bool left_out, assistant_rows_left_out(tx, mode));
    if (left_out) {
        VEXA_ASSIGN_OR_RETURN(auto rows, assistant_rows(tx, mode, since_ms, until_ms, bucket_format(bucket)));
        // The rows carry a local bucket in the same format as the keys, so each finds the bucket
        // it was counted in.
        for (const AssistantRow& r : rows) {
            auto it = sums.find({r.local_bucket, r.provider});
            if (it == sums.end()) continue;
            take_out(it->second, sums_of(r));
            if (it->second.requests <= 0) sums.erase(it);
        }
    }
    VEXA_ASSIGN_OR_RETURN(auto polled,
                          polled_rows(tx, mode, since_ms, until_ms, PolledSpan::Starting, bucket_format(bucket)));
    for (const PolledRow& r : polled) {
        merge_into(sums[{r.local_bucket, r.provider}], polled_sums(r));
        // A separate record of the polled part, which is already contained in the sums and must
        // not be added to them again.
        if (extras) extras->polled[{r.local_bucket, r.provider}].add(polled_sums(r));
    }
    if (extras) extras->assistant_left_out = left_out;
    return sums;
}

// The total has no provider or model, and its cost is unset only if no group has a known one.
// Otherwise it covers just the priced rows, with unknown_cost_rows telling how many are not in it.
GroupSums total_of(const std::vector<GroupSums>& groups) {
    GroupSums t;
    for (const auto& g : groups) t.add(g);
    return t;
}

// Turns millionths into whole units: 1234567 gives 1.234567. An unset cost becomes JSON null, so a
// reader can tell it from a cost of 0.
nlohmann::json dollars_json(const std::optional<std::int64_t>& micros) {
    if (!micros) return nullptr;
    return std::round(static_cast<double>(*micros)) / 1e6;
}

// The milliseconds are appended by hand because strftime has no field for them; they are padded to
// three digits, so 1005 gives 1970-01-01T00:00:01.005Z.
std::string iso_utc_ms(std::int64_t ms) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[40];
    std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
    std::snprintf(buf + n, sizeof buf - n, ".%03dZ", static_cast<int>(ms % 1000));
    return buf;
}

}  // namespace vexa::service
