#include "stats/row_sums.hpp"

#include <cmath>
#include <ctime>
#include <string_view>

namespace vexa::service {

void GroupSums::add(const GroupSums& o) {
    requests += o.requests;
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
}

namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

std::int64_t floor_to(std::int64_t v, std::int64_t span) { return v - ((v % span) + span) % span; }
std::int64_t ceil_to(std::int64_t v, std::int64_t span) {
    std::int64_t f = floor_to(v, span);
    return f == v ? f : f + span;
}

using ModelKey = std::pair<std::string, std::string>;
using ModelSums = std::map<ModelKey, GroupSums>;

// Adds one group into a map entry; the first contribution is copied whole so
// the latest time keeps its own value rather than a max with zero.
void merge_into(GroupSums& into, const GroupSums& g) {
    if (into.requests == 0) {
        std::string provider = into.provider, model = into.model;
        into = g;
        into.provider = std::move(provider);
        into.model = std::move(model);
    } else {
        into.add(g);
    }
}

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

Result<void> add_raw_models(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, ModelSums& out) {
    if (since_ms >= until_ms) return {};
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
        "SELECT provider, model, COUNT(*), SUM(cost_micros), SUM(cost_micros IS NULL),"
        " SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)), SUM(input_tokens IS NULL OR output_tokens IS NULL),"
        " SUM(COALESCE(input_tokens, 0)), SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
        " SUM(status = 0 OR status >= 400 OR outcome <> 'complete'), SUM(latency_ms)"
        " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3 GROUP BY provider, model"));
    st.bind(1, app_mode_word(mode)).bind(2, since_ms).bind(3, until_ms);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        merge_into(out[{st.text(0), st.text(1)}], read_sums(st, 2));
    }
    return {};
}

// Summary rows of one span with bucket_ms in [from, to).
Result<void> add_rollup_models(Tx& tx, AppMode mode, std::int64_t span, std::int64_t from, std::int64_t to, ModelSums& out) {
    if (from >= to) return {};
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
        "SELECT provider, model, SUM(requests), CASE WHEN SUM(requests) > SUM(unknown_cost_rows) THEN SUM(known_cost_micros) END,"
        " SUM(unknown_cost_rows), SUM(tokens), SUM(unknown_token_rows), SUM(input_tokens), SUM(output_tokens), SUM(cached_tokens),"
        " MAX(last_ts_ms), SUM(error_rows), SUM(latency_sum_ms)"
        " FROM request_rollup WHERE mode = ?1 AND span_ms = ?2 AND bucket_ms >= ?3 AND bucket_ms < ?4 GROUP BY provider, model"));
    st.bind(1, app_mode_word(mode)).bind(2, span).bind(3, from).bind(4, to);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        merge_into(out[{st.text(0), st.text(1)}], read_sums(st, 2));
    }
    return {};
}

// The first and one past the last request time of a mode, from the index.
Result<std::pair<std::int64_t, std::int64_t>> stored_span(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
        "SELECT (SELECT MIN(ts_ms) FROM requests WHERE mode = ?1), (SELECT MAX(ts_ms) FROM requests WHERE mode = ?1)"));
    st.bind(1, app_mode_word(mode));
    VEXA_ASSIGN_OR_RETURN(bool row, st.step());
    if (!row || st.is_null(0)) return std::pair<std::int64_t, std::int64_t>{0, 0};
    return std::pair<std::int64_t, std::int64_t>{st.integer(0), st.integer(1) + 1};
}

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
    for (auto& [key, g] : models) merge_into(providers[key.first], g);
    for (auto& [provider, g] : providers) {
        g.provider = provider;
        g.model.clear();
        out.push_back(std::move(g));
    }
    return out;
}

const char* bucket_format(LocalBucket bucket) { return bucket == LocalBucket::Hour ? "%Y-%m-%d %H:00:00" : "%Y-%m-%d"; }

Result<void> add_raw_buckets(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, LocalBucket bucket, BucketSums& out) {
    if (since_ms >= until_ms) return {};
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
        "SELECT strftime(?4, ts_ms / 1000, 'unixepoch', 'localtime') AS b, provider, COUNT(*), SUM(cost_micros),"
        " SUM(cost_micros IS NULL), SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0))"
        " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3 GROUP BY b, provider"));
    st.bind(1, app_mode_word(mode)).bind(2, since_ms).bind(3, until_ms).bind(4, std::string_view(bucket_format(bucket)));
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        GroupSums g;
        g.requests = st.integer(2);
        if (!st.is_null(3)) g.cost_micros = st.integer(3);
        g.unknown_cost_rows = st.integer(4);
        g.tokens = st.integer(5);
        out[{st.text(0), st.text(1)}].add(g);
    }
    return {};
}

}  // namespace

Result<std::vector<GroupSums>> raw_group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, Grouping grouping) {
    ModelSums models;
    VEXA_TRY(add_raw_models(tx, mode, since_ms, until_ms, models));
    return grouped(std::move(models), grouping);
}

Result<std::vector<GroupSums>> group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, Grouping grouping) {
    VEXA_ASSIGN_OR_RETURN(auto stored, stored_span(tx, mode));
    ModelSums models;
    const std::int64_t s = since_ms, u = until_ms;
    if (std::max(s, stored.first) >= std::min(u, stored.second)) return grouped(std::move(models), grouping);
    if (s <= stored.first && u >= stored.second) {
        // Every stored row: the all-time summary.
        VEXA_TRY(add_rollup_models(tx, mode, 0, 0, 1, models));
        return grouped(std::move(models), grouping);
    }
    std::int64_t h0 = ceil_to(s, kHourMs), h1 = floor_to(u, kHourMs);
    if (h0 >= h1) {
        VEXA_TRY(add_raw_models(tx, mode, s, u, models));
        return grouped(std::move(models), grouping);
    }
    VEXA_TRY(add_raw_models(tx, mode, s, h0, models));
    VEXA_TRY(add_raw_models(tx, mode, h1, u, models));
    std::int64_t d0 = ceil_to(h0, kDayMs), d1 = floor_to(h1, kDayMs);
    if (d0 >= d1) {
        VEXA_TRY(add_rollup_models(tx, mode, kHourMs, h0, h1, models));
    } else {
        VEXA_TRY(add_rollup_models(tx, mode, kHourMs, h0, d0, models));
        VEXA_TRY(add_rollup_models(tx, mode, kHourMs, d1, h1, models));
        VEXA_TRY(add_rollup_models(tx, mode, kDayMs, d0, d1, models));
    }
    return grouped(std::move(models), grouping);
}

Result<std::vector<GroupSums>> WindowMemo::sums(std::int64_t since_ms, std::int64_t until_ms, Grouping grouping) {
    auto key = std::pair{since_ms, until_ms};
    auto it = by_model_.find(key);
    if (it == by_model_.end()) {
        VEXA_ASSIGN_OR_RETURN(auto models, group_sums(tx_, mode_, since_ms, until_ms, Grouping::ProviderModel));
        it = by_model_.emplace(key, std::move(models)).first;
    }
    if (grouping == Grouping::ProviderModel) return it->second;
    ModelSums models;
    for (const auto& g : it->second) merge_into(models[{g.provider, g.model}], g);
    return grouped(std::move(models), Grouping::Provider);
}

Result<BucketSums> raw_local_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, LocalBucket bucket) {
    BucketSums out;
    VEXA_TRY(add_raw_buckets(tx, mode, since_ms, until_ms, bucket, out));
    return out;
}

Result<BucketSums> local_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, LocalBucket bucket) {
    VEXA_ASSIGN_OR_RETURN(auto stored, stored_span(tx, mode));
    BucketSums out;
    const std::int64_t s = since_ms, u = until_ms;
    if (std::max(s, stored.first) >= std::min(u, stored.second)) return out;
    std::int64_t h0 = ceil_to(s, kHourMs), h1 = floor_to(u, kHourMs);
    if (h0 >= h1) return raw_local_bucket_sums(tx, mode, s, u, bucket);
    // A UTC hour belongs to one local bucket when its first and last
    // millisecond fall in the same one; in a zone whose offset is not whole
    // hours they do not, and the rows themselves are summed instead.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
        "SELECT strftime(?5, bucket_ms / 1000, 'unixepoch', 'localtime'),"
        " strftime(?5, (bucket_ms + ?4 - 1) / 1000, 'unixepoch', 'localtime'), provider, SUM(requests),"
        " CASE WHEN SUM(requests) > SUM(unknown_cost_rows) THEN SUM(known_cost_micros) END, SUM(unknown_cost_rows), SUM(tokens)"
        " FROM request_rollup WHERE mode = ?1 AND span_ms = ?4 AND bucket_ms >= ?2 AND bucket_ms < ?3 GROUP BY bucket_ms, provider"));
    st.bind(1, app_mode_word(mode)).bind(2, h0).bind(3, h1).bind(4, kHourMs).bind(5, std::string_view(bucket_format(bucket)));
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        std::string first = st.text(0);
        if (first != st.text(1)) return raw_local_bucket_sums(tx, mode, s, u, bucket);
        GroupSums g;
        g.requests = st.integer(3);
        if (!st.is_null(4)) g.cost_micros = st.integer(4);
        g.unknown_cost_rows = st.integer(5);
        g.tokens = st.integer(6);
        out[{std::move(first), st.text(2)}].add(g);
    }
    VEXA_TRY(add_raw_buckets(tx, mode, s, h0, bucket, out));
    VEXA_TRY(add_raw_buckets(tx, mode, h1, u, bucket, out));
    return out;
}

GroupSums total_of(const std::vector<GroupSums>& groups) {
    GroupSums t;
    for (const auto& g : groups) t.add(g);
    return t;
}

nlohmann::json dollars_json(const std::optional<std::int64_t>& micros) {
    if (!micros) return nullptr;
    return std::round(static_cast<double>(*micros)) / 1e6;
}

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
