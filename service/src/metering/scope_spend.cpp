#include "metering/scope_spend.hpp"

#include <algorithm>
#include <iterator>

#include "stats/assistant_rows.hpp"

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

void ScopeSpend::add(Keys& keys, const Key& key, std::int64_t bucket, const WindowSums& sums) {
    Levels& l = keys[key];
    add_into(l.five_minutes[bucket], sums);
    add_into(l.hours[floor_to(bucket, kHour)], sums);
    add_into(l.days[floor_to(bucket, kDay)], sums);
}

Result<void> ScopeSpend::read_rows(Tx& tx, std::int64_t from_ms) {
    current_ = false;
    keys_.clear();
    assistant_keys_.clear();
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Requests));
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(tx,
                                    "SELECT provider, model_key, project, ts_ms - ((ts_ms % 300000) + 300000) % 300000"
                                    " AS b, capture_method = ?3 AS a, COUNT(*), COALESCE(SUM(cost_micros), 0),"
                                    " COALESCE(SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)), 0)"
                                    " FROM requests WHERE mode = ?1 AND ts_ms >= ?2"
                                    " GROUP BY provider, model_key, project, b, a"));
    st.bind(1, app_mode_word(AppMode::Live)).bind(2, from_ms).bind(3, std::string_view(kAssistantCaptureMethod));
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        const Key key{st.text(0), st.text(1), st.text(2)};
        const WindowSums sums{st.integer(5), st.integer(6), st.integer(7)};
        add(keys_, key, st.integer(3), sums);
        if (st.integer(4) != 0 && is_assistant_row(std::get<0>(key), kAssistantCaptureMethod))
            add(assistant_keys_, key, st.integer(3), sums);
    }
    stamp_ = stamp;
    from_ms_ = from_ms;
    current_ = true;
    return ok();
}

void ScopeSpend::drop_before(std::int64_t from_ms) {
    for (Keys* keys : {&keys_, &assistant_keys_}) {
        for (auto it = keys->begin(); it != keys->end();) {
            for (Buckets* b : {&it->second.five_minutes, &it->second.hours, &it->second.days})
                b->erase(b->begin(), b->lower_bound(from_ms));
            it = it->second.days.empty() ? keys->erase(it) : std::next(it);
        }
    }
    from_ms_ = from_ms;
}

Result<void> ScopeSpend::keep_current(Tx& tx, std::int64_t since_ms) {
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Requests));
    // Day-aligned, so every bucket from there on is whole.
    const std::int64_t wanted = floor_to(std::min(since_ms, clock_.wall_ms() - kKept), kDay);
    if (!current_ || stamp != stamp_ || since_ms < from_ms_) return read_rows(tx, wanted);
    if (wanted - from_ms_ > kSlack) drop_before(wanted);
    return ok();
}

namespace {

// The part of a window before its first whole five minutes is summed from
// the rows themselves, then whole five minutes, hours and days.
struct Edges {
    std::int64_t five, hour, day;
};
Edges edges_of(std::int64_t since_ms) {
    const std::int64_t five = ceil_to(since_ms, kFiveMinutes);
    const std::int64_t hour = ceil_to(five, kHour);
    return {five, hour, ceil_to(hour, kDay)};
}

template <class Keys>
void add_levels(WindowSums& out, const Keys& keys, const Edges& e, const ScopeFilter& scope) {
    for (const auto& [key, levels] : keys) {
        if (!matches(scope, std::get<0>(key), std::get<1>(key), std::get<2>(key))) continue;
        sum_range(out, levels.five_minutes, e.five, e.hour);
        sum_range(out, levels.hours, e.hour, e.day);
        sum_range(out, levels.days, e.day, INT64_MAX);
    }
}

}  // namespace

Result<WindowSums> ScopeSpend::since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope) {
    VEXA_TRY(keep_current(tx, since_ms));
    const Edges e = edges_of(since_ms);
    WindowSums out;
    if (e.five > since_ms) {
        VEXA_ASSIGN_OR_RETURN(out, window_sums_between(tx, AppMode::Live, since_ms, e.five, scope));
    }
    add_levels(out, keys_, e, scope);
    return out;
}

Result<WindowSums> ScopeSpend::assistant_since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope) {
    VEXA_TRY(keep_current(tx, since_ms));
    const Edges e = edges_of(since_ms);
    WindowSums out;
    if (e.five > since_ms) {
        VEXA_ASSIGN_OR_RETURN(auto rows, assistant_rows(tx, AppMode::Live, since_ms, e.five));
        for (const AssistantRow& r : rows)
            if (matches(scope, r.provider, r.model_key, r.project))
                add_into(out, {1, r.cost_micros.value_or(0), r.input_tokens.value_or(0) + r.output_tokens.value_or(0)});
    }
    add_levels(out, assistant_keys_, e, scope);
    return out;
}

Result<WindowSums> ScopeSpend::polled_since(Tx& tx, std::int64_t since_ms, const ScopeFilter& scope) {
    WindowSums out;
    if (!scope.project.empty()) return out;
    // A collector's write moves the stamp of the stored data besides the
    // request rows, as does any other connection's commit.
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Documents));
    if (!polled_current_ || stamp != polled_stamp_ || since_ms < polled_from_) {
        polled_current_ = false;
        const std::int64_t from = floor_to(std::min(since_ms, clock_.wall_ms() - kKept), kDay);
        VEXA_ASSIGN_OR_RETURN(polled_, polled_rows(tx, AppMode::Live, from, INT64_MAX, PolledSpan::Whole));
        polled_stamp_ = stamp;
        polled_from_ = from;
        polled_current_ = true;
    }
    auto r =
        std::partition_point(polled_.begin(), polled_.end(), [&](const PolledRow& p) { return p.start_ms < since_ms; });
    for (; r != polled_.end(); ++r) {
        if ((!scope.provider.empty() && scope.provider != r->provider) ||
            (!scope.model_key.empty() && scope.model_key != r->model_key))
            continue;
        add_into(out, {r->requests.value_or(0), r->cost_micros.value_or(0), r->input_tokens + r->output_tokens});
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
        const Key key{r->provider, r->model_key, r->project};
        add(keys_, key, floor_to(r->ts_ms, kFiveMinutes), s);
        if (is_assistant_row(r->provider, r->capture_method))
            add(assistant_keys_, key, floor_to(r->ts_ms, kFiveMinutes), s);
    }
    stamp_ = after;
}

}  // namespace vexa::service
