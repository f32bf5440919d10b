/*
 * Turns summed request rows into JSON records: totals over rolling windows, a per-provider map,
 * burn rates with an alert level, daily spend and a bucketed usage series. The rolling records
 * each build one WindowMemo for the answer, so a window asked for twice is summed once, and hand
 * it the caller's optional SummaryMemo. The calendar views use local_bucket_sums instead and join
 * their rows by the bucket's text. stats_record and stats_record_until must work from the same
 * list of windows, or a kept record could outlive its figures. A spend nobody can price shows as
 * null, and a partly known one is flagged as partial.
 */
#include "stats/stats_views.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

#include "stats/assistant_rows.hpp"
#include "stats/capture_days.hpp"
#include "stats/polled_rows.hpp"
#include "stats/row_sums.hpp"
#include "stats/telemetry.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;
// Used as the open end of a window, so rows stamped slightly ahead of now_ms are still counted.
constexpr std::int64_t kFar = INT64_MAX / 2;

// The windows a stats record sums over back from the moment it is asked for
// (its provider map's among them); every other sum covers all rows.
constexpr std::int64_t kStatsWindows[] = {kMinute, 5 * kMinute, kDay, 7 * kDay, 30 * kDay};

// Halves round away from zero: round_to(16.667, 1) gives 16.7.
double round_to(double v, int decimals) {
    double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

// Expects groups summed by provider; with model groups, a later model would overwrite an earlier
// one of the same provider. Callers look up with operator[], so a provider missing from a window
// reads as zeroed sums.
std::map<std::string, GroupSums> by_provider(const std::vector<GroupSums>& groups) {
    std::map<std::string, GroupSums> m;
    for (const auto& g : groups) m[g.provider] = g;
    return m;
}

// The spend is null when no row of the group has a known cost. The two counts show how much of the
// traffic the figure covers.
Json cycle_entry(const GroupSums& g) {
    return {{"spend_usd", dollars_json(g.cost_micros)},
            {"known_cost_rows", g.known_cost_rows()},
            {"unknown_cost_rows", g.unknown_cost_rows}};
}

enum class LocalForm { DateTime, Date, MonthDay };

// Formats in the process's time zone. MonthDay takes its month name from the current C locale,
// "Mar 05" in the default one.
std::string local_text(std::int64_t ms, LocalForm form) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    char buf[64];
    switch (form) {
        case LocalForm::DateTime: std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm); break;
        case LocalForm::Date: std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm); break;
        case LocalForm::MonthDay: std::strftime(buf, sizeof buf, "%b %d", &tm); break;
    }
    return buf;
}

// Serves both provider and model groups. Latency and error rate divide by the timed requests only,
// because polled rows carry neither: 10 requests, 4 of them polled, with 1 error make 100 * 1 / 6
// = 16.7 percent. With no timed request both are null rather than 0. cost_partial needs at least
// one known cost; a group without any has a null cost and is not called partial.
Json model_entry(const GroupSums& g) {
    Json e = {{"requests", g.requests},
              {"tokens", g.tokens},
              {"input_tokens", g.input_tokens},
              {"output_tokens", g.output_tokens},
              {"cached_tokens", g.cached_tokens},
              {"cost", dollars_json(g.cost_micros)},
              {"cost_partial", g.cost_micros && g.unknown_cost_rows > 0},
              {"unknown_cost_requests", g.unknown_cost_rows},
              {"tokens_partial", g.unknown_token_rows > 0},
              {"last_activity", g.last_ts_ms ? Json(iso_utc_ms(g.last_ts_ms)) : Json(nullptr)},
              {"latency_ms", g.timed_requests() > 0
                                 ? Json(std::llround(static_cast<double>(g.latency_sum_ms) / g.timed_requests()))
                                 : Json(nullptr)},
              {"error_rate_pct",
               g.timed_requests() > 0 ? Json(round_to(100.0 * g.error_rows / g.timed_requests(), 1)) : Json(nullptr)}};
    return e;
}

using AssistantCounts = std::map<std::string, std::int64_t>;

// The assistant's rows among those the sums count, per provider: none while
// the setting leaves them out.
Result<AssistantCounts> counted_assistant_rows(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(bool left_out, assistant_rows_left_out(tx, mode));
    // The sums omit these rows under this setting, so the counts must be empty too; otherwise
    // captured_of would subtract rows that were never added.
    if (left_out) return AssistantCounts{};
    return assistant_row_counts(tx, mode);
}

// A provider the assistant never used has no entry and counts as 0.
std::int64_t count_of(const AssistantCounts& counts, const std::string& provider) {
    auto it = counts.find(provider);
    return it == counts.end() ? 0 : it->second;
}

// The assistant's answers carry an upstream time like proxied calls, so the
// timed requests hold both; the capture methods tell them apart.
CaptureCounts captured_of(const GroupSums& g, std::int64_t assistant) {
    // Splits the requests into three parts that add up again: 10 requests with 3 polled and 2 from
    // the assistant leave 5 proxied. This holds only if the assistant count comes from the same
    // rows as the sums.
    return {.proxy_request = g.timed_requests() - assistant,
            .polling_admin = g.polled_requests,
            .assistant_cloud = assistant};
}

}  // namespace

// The provider map over windows another answer may share.
Result<Json> provider_map(WindowMemo& memo, std::int64_t now_ms, const AssistantCounts& assistant);

// For callers that want the map alone: it makes its own memo and assistant counts, then runs the
// shared version.
Result<Json> provider_map(Tx& tx, AppMode mode, std::int64_t now_ms, SummaryMemo* kept) {
    WindowMemo memo(tx, mode, kept);
    VEXA_ASSIGN_OR_RETURN(auto assistant, counted_assistant_rows(tx, mode));
    return provider_map(memo, now_ms, assistant);
}

// Starts from the whole history, so each provider with any stored row gets an entry, even if it
// was idle in all the windows. The memo must stand for the same mode and transaction that the
// assistant counts were read with.
Result<Json> provider_map(WindowMemo& memo, std::int64_t now_ms, const AssistantCounts& assistant) {
    VEXA_ASSIGN_OR_RETURN(auto all, memo.sums(0, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto models, memo.sums(0, kFar, Grouping::ProviderModel));
    VEXA_ASSIGN_OR_RETURN(auto m1, memo.sums(now_ms - kStatsWindows[0], kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto m5, memo.sums(now_ms - kStatsWindows[1], kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto d1, memo.sums(now_ms - kStatsWindows[2], kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto d7, memo.sums(now_ms - kStatsWindows[3], kFar, Grouping::Provider));
    // Not const, because the lookups below insert zeroed sums for providers that a window lacks.
    auto w1 = by_provider(m1), w5 = by_provider(m5), w24 = by_provider(d1), w7 = by_provider(d7);
    Json out = Json::object();
    for (const auto& g : all) {
        Json e = model_entry(g);
        const GroupSums& a = w1[g.provider];
        // Five-minute sums. Half a dollar in the window becomes 0.1 per minute. No requests give a
        // burn rate of 0, while requests without a known cost give null.
        const GroupSums& b = w5[g.provider];
        // The window is exactly one minute long, so its plain counts already are per-minute rates.
        e["rpm"] = a.requests;
        e["tpm"] = a.tokens;
        e["avg_latency_ms"] = e["latency_ms"];
        e["latency_sample_count"] = g.timed_requests();
        e["error_rate"] = e["error_rate_pct"];
        // Five-minute window: spend per minute and token throughput.
        e["burn_rate_usd_per_min"] =
            b.requests ? (b.cost_micros ? Json(round_to(*b.cost_micros / 1e6 / 5.0, 6)) : Json(nullptr)) : Json(0);
        // Output tokens per second of summed upstream time, not of clock time: 500 tokens over
        // 2,000 ms give 250. Requests that ran side by side each add their own time to the
        // divisor.
        e["throughput_tokens_per_second"] =
            b.latency_sum_ms > 0
                ? Json(round_to(static_cast<double>(b.output_tokens) * 1000.0 / static_cast<double>(b.latency_sum_ms),
                                3))
                : Json(nullptr);
        e["windows"] = {{"five_minutes_tokens", b.tokens},
                        {"twenty_four_hours_tokens", w24[g.provider].tokens},
                        {"seven_days_tokens", w7[g.provider].tokens}};
        // Must exist before the model loop after this one fills it. A provider's group is folded
        // from its models, so that loop finds an entry for each model's provider.
        e["models"] = Json::object();
        if (auto provenance = telemetry_provenance(captured_of(g, count_of(assistant, g.provider))))
            e["telemetry"] = {{"provenance", *provenance}};
        out[g.provider] = std::move(e);
    }
    for (const auto& m : models) out[m.provider]["models"][m.model] = model_entry(m);
    return out;
}

// Finds the moment until which a stats record made at now_ms stays right if no rows change: the
// next full second, or earlier if a row drops out of a window first. 12,345 gives at most 13,000,
// and 12,000 gives 13,000 as well. The double remainder keeps the rounding downwards for negative
// times too.
Result<std::int64_t> stats_record_until(Tx& tx, AppMode mode, std::int64_t now_ms) {
    // The window start is shown to the second.
    std::int64_t until = now_ms - ((now_ms % 1000) + 1000) % 1000 + 1000;
    // The oldest row still inside a window is the first to leave it, so one minimum per window is
    // enough.
    for (std::int64_t w : kStatsWindows) {
        // A row stays in [now - w, ...) until the clock passes its time + w.
        VEXA_ASSIGN_OR_RETURN(
            auto st, Statement::prepare(tx, "SELECT MIN(ts_ms) FROM requests WHERE mode = ?1 AND ts_ms >= ?2"));
        st.bind(1, app_mode_word(mode)).bind(2, now_ms - w);
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        // MIN over no rows still returns one row, holding null, hence both tests. The window start
        // is inclusive: a row at 10,000 is still in the one-minute window at 70,000 and gone at
        // 70,001, which is why 1 is added.
        if (row && !st.is_null(0)) until = std::min(until, st.integer(0) + w + 1);
        // A polled bucket leaves the window once its start does.
        VEXA_ASSIGN_OR_RETURN(std::int64_t polled, first_polled_start(tx, mode, now_ms - w));
        // A start of 0 is taken as no polled bucket in the window.
        if (polled) until = std::min(until, polled + w + 1);
    }
    return until;
}

// Builds the full record from one memo. The provider map runs first and asks for most of the
// windows; the sums after it for the same ranges come from the memo, so the totals and the map
// rest on the same figures.
Result<Json> stats_record(Tx& tx, AppMode mode, std::int64_t now_ms, SummaryMemo* kept) {
    WindowMemo memo(tx, mode, kept);
    VEXA_ASSIGN_OR_RETURN(auto assistant, counted_assistant_rows(tx, mode));
    VEXA_ASSIGN_OR_RETURN(Json providers, provider_map(memo, now_ms, assistant));
    VEXA_ASSIGN_OR_RETURN(auto all, memo.sums(0, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto minute, memo.sums(now_ms - kStatsWindows[0], kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto recent, memo.sums(now_ms - kStatsWindows[1], kFar, Grouping::Provider));
    // The budget cycle is a rolling 30 days that moves with each call, which is why the record has
    // no next reset to show.
    std::int64_t cycle_start = now_ms - kStatsWindows[4];
    VEXA_ASSIGN_OR_RETURN(auto cycle_p, memo.sums(cycle_start, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto cycle_m, memo.sums(cycle_start, kFar, Grouping::ProviderModel));
    GroupSums total = total_of(all), last_minute = total_of(minute), five = total_of(recent), cycle = total_of(cycle_p);

    Json cycle_providers = Json::object(), cycle_models = Json::object();
    for (const auto& g : cycle_p) cycle_providers[g.provider] = cycle_entry(g);
    // Model budgets are keyed by model; the same model through two providers adds up.
    std::map<std::string, GroupSums> per_model;
    for (const auto& g : cycle_m) per_model[g.model].add(g);
    for (const auto& [model, g] : per_model) cycle_models[model] = cycle_entry(g);

    char zone[16] = {0};
    std::time_t now_s = static_cast<std::time_t>(now_ms / 1000);
    std::tm tm{};
    // The abbreviation is the one in force at now_ms, so it follows daylight saving.
    localtime_r(&now_s, &tm);
    std::strftime(zone, sizeof zone, "%Z", &tm);

    Json budget_cycle = {{"window", "rolling_30_days"},
                         {"window_start_local", local_text(cycle_start, LocalForm::DateTime)},
                         {"next_reset_local", nullptr},
                         {"timezone_abbrev", zone},
                         {"spend_usd", dollars_json(cycle.cost_micros.value_or(0))},
                         {"spend_known_rows", cycle.known_cost_rows()},
                         {"spend_unknown_rows", cycle.unknown_cost_rows},
                         {"providers", cycle_providers},
                         {"models", cycle_models}};
    // Three cases: an empty window keeps the 0 set above, a window with some known cost keeps that
    // sum, and one whose requests all lack a cost becomes null so that it does not read as free.
    if (cycle.requests && !cycle.cost_micros) budget_cycle["spend_usd"] = nullptr;

    Json latency = nullptr;
    std::string scope = "unavailable", detail;
    // Polled rows have no upstream time. If they are all the last five minutes hold, latency stays
    // null and the scope "unavailable".
    if (five.timed_requests() > 0) {
        latency = std::llround(static_cast<double>(five.latency_sum_ms) / static_cast<double>(five.timed_requests()));
        scope = "proxy_5m";
        detail = "Mean upstream time of " + std::to_string(five.timed_requests()) +
                 " proxied requests in the last 5 minutes.";
    }
    // With no requests at all, the cost is a known 0.0. With requests but no known cost,
    // dollars_json gives null.
    Json total_cost = total.requests == 0 && !total.cost_micros ? Json(0.0) : dollars_json(total.cost_micros);
    std::int64_t assistant_total = 0;
    for (const auto& [provider, n] : assistant) assistant_total += n;
    // The assistant total covers the whole history, as `total` does; a count from a shorter window
    // would shift requests to the proxy part.
    const CaptureCounts captured = captured_of(total, assistant_total);
    Json telemetry = {{"source", "proxy_request"}, {"capture_methods", capture_methods_json(captured)}};
    if (auto provenance = telemetry_provenance(captured)) telemetry["provenance"] = *provenance;
    // Both the budget cycle and the enforced scope carry the same 30-day provider and model maps.
    return Json{{"source", "live"},
                {"mode", app_mode_word(mode)},
                {"total_requests", total.requests},
                {"total_tokens", total.tokens},
                {"tokens_partial", total.unknown_token_rows > 0},
                {"total_cost", total_cost},
                {"cost_partial", total.cost_micros.has_value() && total.unknown_cost_rows > 0},
                {"unknown_cost_requests", total.unknown_cost_rows},
                {"rpm", last_minute.requests},
                {"tpm", last_minute.tokens},
                {"latency", latency},
                {"latency_label", "PROXY LATENCY"},
                {"latency_scope", scope},
                {"latency_detail", detail},
                {"last_activity", total.last_ts_ms ? Json(iso_utc_ms(total.last_ts_ms)) : Json(nullptr)},
                {"providers", std::move(providers)},
                {"vexa_budget_cycle", budget_cycle},
                {"enforced_scope_spend",
                 {{"window", "rolling_30_days"}, {"providers", cycle_providers}, {"models", cycle_models}}},
                {"telemetry", telemetry}};
}

// Burn over the last five minutes per provider, plus an alert level from the budget and the kill
// switch. `settings` has to be a JSON object, because value() throws on other types.
Result<Json> burn_record(Tx& tx, AppMode mode, std::int64_t now_ms, const Json& settings, SummaryMemo* kept) {
    WindowMemo memo(tx, mode, kept);
    VEXA_ASSIGN_OR_RETURN(auto five, memo.sums(now_ms - 5 * kMinute, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto day, memo.sums(now_ms - kDay, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto cycle, memo.sums(now_ms - 30 * kDay, kFar, Grouping::Provider));
    auto day_of = by_provider(day);
    // Only providers with rows in the last five minutes appear in these; a provider that is idle
    // now is left out even if the day window has it.
    Json velocities = Json::object(), costs = Json::object(), rates = Json::object(), rows = Json::array();
    double total_velocity = 0;
    // A plain sum and a flag rather than an optional: g++ -O2 misreads the
    // optional's state across the loop (maybe-uninitialized).
    double total_rate = 0;
    // A single provider without any known cost makes the total rate null, since the rest would
    // pass for the whole. A partly known cost still adds its known share.
    bool total_rate_known = true;
    GroupSums five_total = total_of(five);
    for (const auto& g : five) {
        // Tokens per minute. The total velocity adds these rounded values, so it matches the sum
        // of the figures shown.
        double velocity = round_to(static_cast<double>(g.tokens) / 5.0, 2);
        total_velocity += velocity;
        velocities[g.provider] = velocity;
        costs[g.provider] = dollars_json(g.cost_micros);
        // Rounded for the provider's own row only. The total adds the unrounded rates and is
        // rounded once at the end.
        Json rate = g.cost_micros ? Json(round_to(*g.cost_micros / 1e6 / 5.0, 6)) : Json(nullptr);
        rates[g.provider] = rate;
        if (!g.cost_micros) total_rate_known = false;
        else total_rate += *g.cost_micros / 1e6 / 5.0;
        // Whole-number division, raised to at least 1: 7 tokens over 10 requests would give 0 and
        // show as 1. Without requests it is 0.
        std::int64_t avg = g.requests ? std::max<std::int64_t>(1, g.tokens / g.requests) : 0;
        rows.push_back({{"provider_id", g.provider},
                        {"tokens_in_window", g.tokens},
                        {"daily_limit", nullptr},
                        {"remaining_tokens", nullptr},
                        {"avg_msg_tokens", avg},
                        {"runway_requests", nullptr},
                        {"cost_in_window", dollars_json(g.cost_micros)},
                        {"cost_partial", g.unknown_cost_rows > 0},
                        {"cost_burn_rate_usd_per_min", rate},
                        {"day_tokens", day_of[g.provider].tokens},
                        {"window_minutes", 5},
                        {"window_hours", 0.083},
                        {"window_label", "5m"},
                        {"synthetic", false}});
    }
    // DEFCON from the global monthly budget's use, else from whether traffic flows.
    int defcon = five_total.requests > 0 ? 4 : 5;
    // Points into `settings` rather than copying, and stays null unless the whole path down to the
    // monthly budget is there.
    const Json* monthly = nullptr;
    if (settings.contains("enforced_limits_v1")) {
        const Json& p = settings["enforced_limits_v1"];
        // Each level is checked before it is opened, because operator[] on a const JSON object
        // must not be given a missing key.
        if (p.is_object() && p.contains("global") && p["global"].is_object() && p["global"].contains("budget") &&
            p["global"]["budget"].is_object() && p["global"]["budget"].contains("monthly"))
            monthly = &p["global"]["budget"]["monthly"];
    }
    // Covers the rolling 30 days, not the calendar month, in line with the budget cycle of
    // stats_record.
    GroupSums month = total_of(cycle);
    // A budget without an "enabled" flag counts as switched off, and the level from traffic
    // stands.
    if (monthly && monthly->is_object() && monthly->value("enabled", false) && (*monthly)["limit"].is_number()) {
        double limit = (*monthly)["limit"].get<double>();
        double warning =
            monthly->contains("warning") && (*monthly)["warning"].is_number() ? (*monthly)["warning"].get<double>() : 0;
        // Rows of unknown cost add nothing here, so the level rests on the known spend alone.
        double spend = month.cost_micros.value_or(0) / 1e6;
        // Tested from the most to the least severe, and a limit or warning of 0 is never reached.
        // With a limit of 100 and a warning at 50, a spend of 100 gives 1, 90 gives 2 and 50 gives
        // 3; below that the level set from traffic remains.
        if (limit > 0 && spend >= limit) defcon = 1;
        else if (limit > 0 && spend >= 0.9 * limit) defcon = 2;
        else if (warning > 0 && spend >= warning) defcon = 3;
    }
    // Comes last so that the budget result cannot replace it.
    if (settings.value("kill_switch_active", false)) defcon = 1;
    // The totals are null, not 0, when no provider had rows in the last five minutes.
    return Json{{"mode", app_mode_word(mode)},
                {"source", "proxy_requests"},
                {"defcon", defcon},
                {"total_burn_velocity", five.empty() ? Json(nullptr) : Json(total_velocity)},
                {"velocities", velocities},
                {"costs", costs},
                {"cost_burn_rates_usd_per_min", rates},
                {"total_cost_burn_rate_usd_per_min",
                 five.empty() ? Json(nullptr) : (total_rate_known ? Json(round_to(total_rate, 6)) : Json(nullptr))},
                {"cost_burn_rate_window_seconds", 300},
                {"providers", rows},
                {"last_activity", five_total.last_ts_ms ? Json(iso_utc_ms(five_total.last_ts_ms)) : Json(nullptr)},
                {"burn_provenance",
                 {{"label", "Proxy-metered live traffic"},
                  {"source", "proxy_request"},
                  {"monitored_traffic", mode == AppMode::Live},
                  {"live_eligible", mode == AppMode::Live}}}};
}

Result<Json> spending_days(Tx& tx, AppMode mode, std::int64_t now_ms, int days) {
    // Local calendar days, oldest first, today last; never fewer than this
    // month's days so far, so a month-to-date view keeps its 1st.
    std::time_t now_s = static_cast<std::time_t>(now_ms / 1000);
    std::tm tm{};
    localtime_r(&now_s, &tm);
    // Asking for 7 days on the 20th gives 20 rows, while asking for 30 gives 30.
    days = std::max(days, tm.tm_mday);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // May reach zero or below; mktime then carries into the month before. On 5 March with 7 days
    // it becomes -1, which is 27 February in a common year.
    tm.tm_mday -= days - 1;
    // The first day may lie on the other side of a daylight-saving change from today, so the flag
    // filled in by localtime_r must not be reused.
    tm.tm_isdst = -1;
    std::int64_t first_ms = static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
    BucketExtras extras;
    VEXA_ASSIGN_OR_RETURN(auto sums, local_bucket_sums(tx, mode, first_ms, kFar, LocalBucket::Day, &extras));
    // Has to run before the loop below, which moves the groups out of `sums`.
    VEXA_ASSIGN_OR_RETURN(auto capture, capture_spend_by_day(tx, mode, first_ms, sums, extras));
    std::map<std::string, std::vector<GroupSums>> per_day;
    for (auto& [key, g] : sums) {
        // The provider is taken from the map key, so the rows below do not depend on the group's
        // own field being filled.
        g.provider = key.second;
        per_day[key.first].push_back(std::move(g));
    }
    Json rows = Json::array();
    // Walks the calendar rather than the sums, so each date gets a row even when nothing is stored
    // for it.
    for (int i = 0; i < days; ++i) {
        std::tm d{};
        localtime_r(&now_s, &d);
        d.tm_hour = 12;  // midday keeps daylight-saving shifts from skipping a date
        d.tm_min = d.tm_sec = 0;
        // i = 0 gives the oldest day and i = days - 1 gives today.
        d.tm_mday -= days - 1 - i;
        d.tm_isdst = -1;
        std::time_t t = std::mktime(&d);
        std::int64_t ms = static_cast<std::int64_t>(t) * 1000;
        // Must be the same text as a LocalBucket::Day key, since it looks up both per_day and the
        // capture map.
        std::string date = local_text(ms, LocalForm::Date);
        std::string label = local_text(ms, LocalForm::MonthDay);
        Json row = {{"date", date}, {"day", label}};
        Json partial = Json::object(), unknown = Json::object(), methods = Json::object();
        GroupSums total;
        for (const auto& g : per_day[date]) {
            // Provider costs sit directly in the row beside its fixed keys, while their flags and
            // counts go into the nested objects.
            row[g.provider] = dollars_json(g.cost_micros);
            partial[g.provider] = g.unknown_cost_rows > 0;
            unknown[g.provider] = g.unknown_cost_rows;
            if (auto c = capture.find({date, g.provider}); c != capture.end()) methods[g.provider] = c->second;
            total.add(g);
        }
        // A day without stored rows is a day without data, not a known $0:
        // the pages count only days with data (their run rates, empty states).
        row["amount"] = per_day[date].empty() ? Json(nullptr) : dollars_json(total.cost_micros);
        // True only when the amount is a real but incomplete sum. A day whose costs are all
        // unknown has a null amount and is told apart by its unknown-row count.
        row["amount_partial"] = total.cost_micros.has_value() && total.unknown_cost_rows > 0;
        row["amount_unknown_rows"] = total.unknown_cost_rows;
        row["requests"] = total.requests;
        row["providers_partial"] = partial;
        row["providers_unknown_rows"] = unknown;
        row["__capture"] = methods;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Checks the request before any database work. The texts are kept as given so the answer can
// repeat them, next to their parsed times.
Result<SeriesQuery> parse_series_query(const std::string& start, const std::string& end,
                                       const std::string& granularity) {
    auto parse = [](const std::string& text) -> std::optional<std::int64_t> {
        std::tm tm{};
        const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
        // The whole text must be used up, so a trailing zone letter or fraction of a second is
        // refused.
        if (!rest || *rest != '\0') return std::nullopt;
        // The texts carry no offset, so mktime decides about daylight saving from the local rules.
        tm.tm_isdst = -1;
        std::time_t t = std::mktime(&tm);
        // mktime reports failure as -1. The one real moment with that value, a second before the
        // epoch, is refused along with it.
        if (t == static_cast<std::time_t>(-1)) return std::nullopt;
        return static_cast<std::int64_t>(t) * 1000;
    };
    SeriesQuery q;
    q.start = start;
    q.end = end;
    auto s = parse(start), e = parse(end);
    if (!s || !e)
        return fail(ErrorKind::InvalidInput, "start and end must be local times written YYYY-MM-DDTHH:MM:SS.");
    // Equal times pass and ask for a single second, because the end counts as included.
    if (*e < *s) return fail(ErrorKind::InvalidInput, "end must not be before start.");
    if (granularity != "hour" && granularity != "day")
        return fail(ErrorKind::InvalidInput, "granularity must be hour or day.");
    q.start_ms = *s;
    q.end_ms = *e;
    q.hourly = granularity == "hour";
    return q;
}

// Folds the sorted sums into one JSON bucket per hour or day in a single pass, closing a bucket
// when the next key differs.
Result<Json> usage_series(Tx& tx, AppMode mode, const SeriesQuery& q) {
    // The query's end is inclusive to the second while the sums take an exclusive one. An end of
    // 12:59:59 becomes 13:00:00, so rows within that last second still count.
    VEXA_ASSIGN_OR_RETURN(auto sums, local_bucket_sums(tx, mode, q.start_ms, q.end_ms + 1000,
                                                       q.hourly ? LocalBucket::Hour : LocalBucket::Day));
    Json buckets = Json::array();
    GroupSums totals;
    std::string current;
    Json bucket;
    GroupSums bucket_total;
    // Finishes the open bucket, stores it and adds it to the totals. It does nothing before the
    // first bucket. It moves `bucket` away, so the loop must assign a new one before writing to it
    // again.
    auto close_bucket = [&] {
        if (current.empty()) return;
        bucket["cost"] = dollars_json(bucket_total.cost_micros);
        bucket["cost_partial"] = bucket_total.unknown_cost_rows > 0;
        bucket["unknown_cost_requests"] = bucket_total.unknown_cost_rows;
        bucket["tokens"] = bucket_total.tokens;
        bucket["requests"] = bucket_total.requests;
        buckets.push_back(std::move(bucket));
        totals.add(bucket_total);
    };
    for (const auto& [key, g] : sums) {
        const std::string& b = key.first;
        // Works because the map is ordered by bucket text first, which keeps a bucket's providers
        // next to each other. In any other order the same bucket would be opened twice.
        if (b != current) {
            close_bucket();
            current = b;
            bucket = {{"bucket", b}, {"providers", Json::object()}};
            // Without this reset, each bucket would also carry the sums of those before it.
            bucket_total = GroupSums{};
        }
        bucket["providers"][key.second] = {{"cost", dollars_json(g.cost_micros)},
                                           {"cost_partial", g.unknown_cost_rows > 0},
                                           {"unknown_cost_requests", g.unknown_cost_rows},
                                           {"tokens", g.tokens},
                                           {"requests", g.requests}};
        bucket_total.add(g);
    }
    // No later key closes the last bucket, so it is done here. With no sums at all, this does
    // nothing and the list stays empty.
    close_bucket();
    // Hours or days without rows have no bucket, so a reader must fill the gaps itself. The total
    // cost is 0.0 for a range without requests and null when it has requests but no known cost.
    return Json{{"range_applied", true},
                {"source", "live"},
                {"granularity", q.hourly ? "hour" : "day"},
                {"start", q.start},
                {"end", q.end},
                {"buckets", buckets},
                {"totals",
                 {{"cost", totals.requests == 0 && !totals.cost_micros ? Json(0.0) : dollars_json(totals.cost_micros)},
                  {"requests", totals.requests},
                  {"tokens", totals.tokens},
                  {"cost_partial", totals.unknown_cost_rows > 0},
                  {"unknown_cost_requests", totals.unknown_cost_rows}}}};
}

// A fixed record that reuses many keys of stats_record. Its counts are 0 because nothing is
// measured, as "available" says, and its cost is null so it does not read as a known zero spend.
Json frontier_stats_record() {
    return {{"source", "frontier"},
            {"available", false},
            {"detail", "Vexa has no browser-page telemetry yet."},
            {"total_requests", 0},
            {"total_tokens", 0},
            {"total_cost", nullptr},
            {"cost_partial", false},
            {"rpm", 0},
            {"tpm", 0},
            {"latency", nullptr},
            {"latency_label", "LATENCY"},
            {"latency_scope", "unavailable"},
            {"latency_detail", ""},
            {"last_activity", nullptr},
            {"providers", Json::object()}};
}

// Fixed entries that depend on no stored data. The source "unobserved" marks limit_active false as
// not measured rather than as a checked absence of a limit.
Json web_limits_record() {
    Json out = Json::object();
    for (const char* p : {"claude", "chatgpt", "gemini"})
        out[p] = {{"limit_active", false},
                  {"exhausted_at", 0},
                  {"refresh_at", nullptr},
                  {"estimated_tokens", nullptr},
                  {"seconds_until_refresh", nullptr},
                  {"source", "unobserved"}};
    return out;
}

}  // namespace vexa::service
