#include "stats/row_sums.hpp"

#include <cmath>
#include <ctime>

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

Result<std::vector<GroupSums>> group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms, Grouping grouping) {
    // Two literal statements: the grouping cannot be a bound value.
    const char* by_provider =
        "SELECT provider, '', COUNT(*), SUM(cost_micros), SUM(cost_micros IS NULL),"
        " SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)), SUM(input_tokens IS NULL OR output_tokens IS NULL),"
        " SUM(COALESCE(input_tokens, 0)), SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
        " SUM(status = 0 OR status >= 400), SUM(latency_ms)"
        " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3 GROUP BY provider ORDER BY provider";
    const char* by_model =
        "SELECT provider, model, COUNT(*), SUM(cost_micros), SUM(cost_micros IS NULL),"
        " SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)), SUM(input_tokens IS NULL OR output_tokens IS NULL),"
        " SUM(COALESCE(input_tokens, 0)), SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
        " SUM(status = 0 OR status >= 400), SUM(latency_ms)"
        " FROM requests WHERE mode = ?1 AND ts_ms >= ?2 AND ts_ms < ?3 GROUP BY provider, model ORDER BY provider, model";
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, grouping == Grouping::Provider ? by_provider : by_model));
    st.bind(1, app_mode_word(mode)).bind(2, since_ms).bind(3, until_ms);
    std::vector<GroupSums> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        GroupSums g;
        g.provider = st.text(0);
        g.model = st.text(1);
        g.requests = st.integer(2);
        if (!st.is_null(3)) g.cost_micros = st.integer(3);
        g.unknown_cost_rows = st.integer(4);
        g.tokens = st.integer(5);
        g.unknown_token_rows = st.integer(6);
        g.input_tokens = st.integer(7);
        g.output_tokens = st.integer(8);
        g.cached_tokens = st.integer(9);
        g.last_ts_ms = st.integer(10);
        g.error_rows = st.integer(11);
        g.latency_sum_ms = st.integer(12);
        out.push_back(std::move(g));
    }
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
