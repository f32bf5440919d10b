#include "metering/scope_spend.hpp"

#include <algorithm>
#include <iterator>

namespace vexa::service {

namespace {

constexpr std::int64_t kFiveMinutes = 300'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 86'400'000;
// The longest budget window, and the memory kept beyond it before old
// buckets are dropped.
constexpr std::int64_t kKept = 30 * kDay;
constexpr std::int64_t kSlack = kDay;

std::int64_t floor_to(std::int64_t t, std::int64_t step) { return t - ((t % step) + step) % step; }
std::int64_t ceil_to(std::int64_t t, std::int64_t step) {
    std::int64_t f = floor_to(t, step);
    return f == t ? t : f + step;
}

void add_into(WindowSums& into, const WindowSums& s) {
    into.requests += s.requests;
    into.cost_micros += s.cost_micros;
    into.tokens += s.tokens;
}

void sum_range(WindowSums& out, const std::map<std::int64_t, WindowSums>& buckets, std::int64_t from, std::int64_t to) {
    for (auto it = buckets.lower_bound(from); it != buckets.end() && it->first < to; ++it) add_into(out, it->second);
}

bool matches(const ScopeFilter& f, const std::string& provider, const std::string& model_key,
             const std::string& project) {
    return (f.provider.empty() || f.provider == provider) && (f.model_key.empty() || f.model_key == model_key) &&
           (f.project.empty() || f.project == project);
}

}  // namespace

void ScopeSpend::add(const Key& key, std::int64_t bucket, const WindowSums& sums) {
    Levels& l = keys_[key];
    add_into(l.five_minutes[bucket], sums);
    add_into(l.hours[floor_to(bucket, kHour)], sums);
    add_into(l.days[floor_to(bucket, kDay)], sums);
}

Result<void> ScopeSpend::read_rows(Tx& tx, std::int64_t from_ms) {
    current_ = false;
    keys_.clear();
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Requests));
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(tx,
                                    "SELECT provider, model_key, project, ts_ms - ((ts_ms % 300000) + 300000) % 300000"
                                    " AS b, COUNT(*), COALESCE(SUM(cost_micros), 0),"
                                    " COALESCE(SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)), 0)"
                                    " FROM requests WHERE mode = ?1 AND ts_ms >= ?2"
                                    " GROUP BY provider, model_key, project, b"));
    st.bind(1, app_mode_word(AppMode::Live)).bind(2, from_ms);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        add(Key{st.text(0), st.text(1), st.text(2)}, st.integer(3),
            WindowSums{st.integer(4), st.integer(5), st.integer(6)});
    }
    stamp_ = stamp;
    from_ms_ = from_ms;
    current_ = true;
    return ok();
}

void ScopeSpend::drop_before(std::int64_t from_ms) {
    for (auto it = keys_.begin(); it != keys_.end();) {
        for (Buckets* b : {&it->second.five_minutes, &it->second.hours, &it->second.days})
            b->erase(b->begin(), b->lower_bound(from_ms));
        it = it->second.days.empty() ? keys_.erase(it) : std::next(it);
    }
    from_ms_ = from_ms;
}

Result<WindowSums> ScopeSpend::since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope) {
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Requests));
    // Day-aligned, so every bucket from there on is whole.
    const std::int64_t wanted = floor_to(std::min(since_ms, wall_ms() - kKept), kDay);
    if (!current_ || stamp != stamp_ || since_ms < from_ms_) VEXA_TRY(read_rows(tx, wanted));
    else if (wanted - from_ms_ > kSlack) drop_before(wanted);

    // The part of the window before its first whole five minutes from the
    // rows themselves, then whole five minutes, hours and days.
    const std::int64_t five = ceil_to(since_ms, kFiveMinutes);
    const std::int64_t hour = ceil_to(five, kHour);
    const std::int64_t day = ceil_to(hour, kDay);
    WindowSums out;
    if (five > since_ms) {
        VEXA_ASSIGN_OR_RETURN(out, window_sums_between(tx, AppMode::Live, since_ms, five, scope));
    }
    for (const auto& [key, levels] : keys_) {
        if (!matches(scope, std::get<0>(key), std::get<1>(key), std::get<2>(key))) continue;
        sum_range(out, levels.five_minutes, five, hour);
        sum_range(out, levels.hours, hour, day);
        sum_range(out, levels.days, day, INT64_MAX);
    }
    return out;
}

void ScopeSpend::inserted(const StoreStamp& before, const StoreStamp& after,
                          const std::vector<const RequestRow*>& rows) {
    if (!current_ || before != stamp_) {
        current_ = false;
        return;
    }
    for (const RequestRow* r : rows) {
        if (r->mode != AppMode::Live || r->ts_ms < from_ms_) continue;
        WindowSums s{1, r->cost_micros.value_or(0), r->input_tokens.value_or(0) + r->output_tokens.value_or(0)};
        add(Key{r->provider, r->model_key, r->project}, floor_to(r->ts_ms, kFiveMinutes), s);
    }
    stamp_ = after;
}

}  // namespace vexa::service
