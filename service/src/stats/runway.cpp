// Runway forecasts for the API source from the stored usage rows: burn
// rates over 5 minutes, 24 hours and 7 days, the configured prepaid credit,
// and a confidence tier from freshness, stability, coverage and the plan.
#include <cmath>
#include <ctime>
#include <map>

#include "stats/capture_counts.hpp"
#include "stats/row_sums.hpp"
#include "stats/stats_views.hpp"
#include "stats/telemetry.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

constexpr std::int64_t kMinute = 60 * 1000;
// Open upper end of a window. Rows stamped later than now_ms are counted too, and half of the
// range leaves room to add an offset without signed overflow.
constexpr std::int64_t kFar = INT64_MAX / 2;

// Rounds v to d decimals, halves away from zero: r(1.23456, 4) scales to 12345.6, rounds to 12346
// and returns 1.2346.
double r(double v, int d) {
    double f = std::pow(10.0, d);
    return std::round(v * f) / f;
}

// Null means no forecast can be made, which is different from 0, an already used-up credit.
Json hours_json(std::optional<double> h) { return h ? Json(r(*h, 4)) : Json(nullptr); }

// The plan's reset date as local midnight in milliseconds, or nothing when the field is absent,
// not text or does not start with a date. Text after the date is ignored.
std::optional<std::int64_t> reset_ms(const Json& plan) {
    if (!plan.contains("reset_date") || !plan["reset_date"].is_string()) return std::nullopt;
    std::tm tm{};
    const char* rest = strptime(plan["reset_date"].get<std::string>().c_str(), "%Y-%m-%d", &tm);
    if (!rest) return std::nullopt;
    // Lets mktime work out whether daylight saving applies on that date. The zero left by the
    // initialiser would claim standard time and shift summer dates by an hour.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// The shared telemetry rule decides first. The two fallbacks apply only when it has no answer for
// these counts.
std::string provenance_of(const CaptureCounts& c) {
    if (auto p = telemetry_provenance(c)) return *p;
    return c.assistant_cloud > 0 ? "api_assistant" : "api_verified";
}

// The last return also serves "api_verified", which provenance_of can yield and which has no
// branch of its own.
std::string capture_explanation(const std::string& provenance) {
    if (provenance == "api_proxy") return "Proxy-captured API requests.";
    if (provenance == "api_polling") return "Provider-polled admin usage rows.";
    if (provenance == "api_mixed") return "Proxy-captured requests together with provider-polled admin usage rows.";
    if (provenance == "api_assistant") return "Successful assistant cloud requests.";
    if (provenance == "api_legacy") return "Stored rows without a capture-method tag.";
    return "Stored API usage rows.";
}

// Builds one provider's forecast. `all` covers its whole history, while m5, d1 and d7 may be
// zeroed sums for a provider that was idle in that window. Token rates are priced with one
// lifetime average, so the windows differ in tokens per hour and not in price.
Json estimate(const GroupSums& all, const GroupSums& m5, const GroupSums& d1, const GroupSums& d7, const Json& plan,
              const std::vector<GroupSums>& models, const CaptureCounts& captured, std::int64_t now_ms) {
    // Average dollars per token over the whole history: 2,000,000 micro-dollars over 1,000,000
    // tokens give 0.000002. With no known cost or no tokens it is 0, which turns every dollar rate
    // below into 0 and leaves `positive` empty.
    double per_token =
        all.cost_micros && all.tokens > 0 ? (*all.cost_micros / 1e6) / static_cast<double>(all.tokens) : 0;
    // Brings the three windows to tokens per hour: twelve five-minute spans make an hour, and
    // seven days hold 168 hours. So 1,000 tokens in the last five minutes count as 12,000 per
    // hour.
    double t5 = static_cast<double>(m5.tokens) * 12, t24 = static_cast<double>(d1.tokens) / 24,
           t7 = static_cast<double>(d7.tokens) / 168;
    double u5 = t5 * per_token, u24 = t24 * per_token, u7 = t7 * per_token;
    double wsum = 0, wtot = 0, maxr = 0;
    std::vector<double> positive;
    // Recent windows weigh more, 3 to 2 to 1. A window without burn drops out of both sums instead
    // of pulling the mean down: rates of 0, 2 and 1 give (2*2 + 1*1) / 3, about 1.67.
    for (auto [rate, w] : {std::pair{u5, 3.0}, {u24, 2.0}, {u7, 1.0}}) {
        if (rate > 0) {
            wsum += rate * w;
            wtot += w;
            positive.push_back(rate);
        }
        maxr = std::max(maxr, rate);
    }
    double weighted = wtot > 0 ? wsum / wtot : 0;
    // The current pace is the rate of the shortest window that shows any burn.
    double current = u5 > 0 ? u5 : (u24 > 0 ? u24 : u7);
    std::optional<double> credit;
    if (plan.contains("credit_usd") && plan["credit_usd"].is_number()) credit = plan["credit_usd"].get<double>();
    std::optional<double> remaining;
    // May go negative when more was spent than the credit. An unknown cost is taken as 0 here,
    // which is only acceptable because the status below discards the figure when it rests on
    // incomplete costs.
    if (credit) remaining = r(*credit - all.cost_micros.value_or(0) / 1e6, 4);

    // -1 stands for no stored row. A last row stamped after now_ms also gives a negative age, so
    // it ends up as "none" with a null age.
    double age_min = all.last_ts_ms ? static_cast<double>(now_ms - all.last_ts_ms) / kMinute : -1;
    std::string fstatus = "none";
    double fscore = 0.1;
    if (age_min >= 0) {
        if (age_min <= 5) fstatus = "live", fscore = 1.0;
        else if (age_min <= 60) fstatus = "recent", fscore = 0.7;
        else if (age_min <= 1440) fstatus = "stale", fscore = 0.4;
        else fstatus = "cold", fscore = 0.1;
    }
    // Standard deviation of the positive rates divided by their mean, so it does not depend on the
    // size of the spend. Rates of 1 and 3 have mean 2 and deviation 1, giving 0.5. The mean cannot
    // be zero because only positive rates are collected. With fewer than two rates it stays 0 and
    // reads as stable; the coverage factor carries that lack.
    double volatility = 0;
    if (positive.size() >= 2) {
        double mean = 0;
        for (double v : positive) mean += v;
        mean /= static_cast<double>(positive.size());
        double var = 0;
        for (double v : positive) var += (v - mean) * (v - mean);
        volatility = std::sqrt(var / static_cast<double>(positive.size())) / mean;
    }
    // The bounds are exclusive, so a volatility of exactly 0.5 falls to the lowest step, 0.2.
    double stability = volatility < 0.15 ? 1 : volatility < 0.3 ? 0.7 : volatility < 0.5 ? 0.4 : 0.2;
    std::size_t n = positive.size();
    double coverage = n == 3 ? 1 : n == 2 ? 0.6 : n == 1 ? 0.3 : 0;
    auto reset = reset_ms(plan);
    // A reset date raises this only together with a credit; alone it still leaves 0.1.
    double completeness = credit && reset ? 1 : credit ? 0.5 : 0.1;
    // The four weights add up to 100. Live data, steady burn in all three windows and a credit
    // without a reset date give 30 + 25 + 25 + 10 = 90, a HIGH tier. No recent burn, no activity
    // and no plan give 3 + 25 + 0 + 2 = 30, which is LOW.
    int score = std::clamp(
        static_cast<int>(std::lround(fscore * 30 + stability * 25 + coverage * 25 + completeness * 20)), 0, 100);
    std::string tier = score >= 72 ? "HIGH" : score >= 48 ? "MEDIUM" : "LOW";

    const std::string plan_type = ascii_lowercase(plan.value("plan_type", ""));
    // The first matching case wins, so the order matters. The test for a missing credit must come
    // before "exhausted", which dereferences `remaining`, a value that exists only with a credit.
    std::string status;
    if (plan_type == "free-tier" && !(credit && *credit > 0)) status = "unlimited_free_tier";
    else if (!credit) status = "configure_plan";
    else if (*remaining <= 0) status = "exhausted";
    // Spend without a knowable cost leaves only a lower bound of the spend:
    // a runway from it would be optimistic, so none is forecast unless the
    // known part alone already used the credit up (exhausted above).
    else if (all.unknown_cost_rows > 0) status = "cost_incomplete";
    else if (n == 0) status = "no_recent_activity";
    else status = "active";
    // Dropping the figure here, before the lambdas below read it, makes remaining_usd, the hours
    // and the dates all null for this status.
    if (status == "cost_incomplete") remaining.reset();
    // Hours until the credit is gone at a given rate, cut off at the plan's reset. With 10 dollars
    // left at 0.5 per hour the answer is 20, or 12 if the reset is 12 hours away. A spent credit
    // gives 0 whatever the rate; a positive credit without burn gives nothing.
    auto hours_for = [&](double rate) -> std::optional<double> {
        if (!remaining) return std::nullopt;
        if (*remaining <= 0) return 0.0;
        if (rate <= 0) return std::nullopt;
        double h = *remaining / rate;
        if (reset) h = std::min(h, std::max(0.0, static_cast<double>(*reset - now_ms) / 3600000.0));
        return h;
    };
    auto date_for = [&](std::optional<double> h) -> Json {
        if (!h) return nullptr;
        return iso_utc_ms(now_ms + static_cast<std::int64_t>(*h * 3600000.0));
    };
    // The conservative figure uses the highest of the three rates, so it is never longer than the
    // other two.
    auto likely = hours_for(weighted), pace_h = hours_for(current), conservative = hours_for(maxr);
    std::string direction = "insufficient_data";
    Json ratio = nullptr;
    // Both rates must be positive, since the older one is the divisor. They share the same price
    // per token, so the ratio is really one of tokens: 1,200 per hour against 1,000 gives 1.2,
    // which counts as accelerating.
    if (u24 > 0 && u7 > 0) {
        double q = u24 / u7;
        direction = q > 1.15 ? "accelerating" : q < 0.85 ? "decelerating" : "steady";
        ratio = r(q, 4);
    }
    std::vector<GroupSums> top = models;
    // Works on a copy, so the caller's order is untouched. std::sort is not stable: models with
    // equal tokens come in no fixed order.
    std::sort(top.begin(), top.end(), [](const GroupSums& a, const GroupSums& b) { return a.tokens > b.tokens; });
    if (top.size() > 3) top.resize(3);
    Json top_models = Json::array();
    for (const auto& m : top)
        top_models.push_back({{"model", m.model},
                              {"tokens", m.tokens},
                              {"cost", dollars_json(m.cost_micros)},
                              {"requests", m.requests}});
    // Built from the same thresholds as the score. "cold" and "none" both read as stale telemetry
    // here; only the freshness status tells them apart.
    std::string explanation = std::string(fstatus == "live"     ? "fresh telemetry"
                                          : fstatus == "recent" ? "recent telemetry"
                                                                : "stale telemetry") +
                              " · " +
                              (volatility < 0.15  ? "stable burn"
                               : volatility < 0.3 ? "moderate volatility"
                                                  : "volatile burn") +
                              " · " +
                              (n == 3   ? "good rate coverage"
                               : n == 2 ? "partial rate coverage"
                               : n == 1 ? "single-window estimate"
                                        : "no recent burn samples") +
                              " · " +
                              (credit && reset ? "plan + reset configured"
                               : credit        ? "plan configured"
                                               : "plan missing");
    const std::string provenance = provenance_of(captured);
    return {{"provider", all.provider},
            {"source", "api"},
            {"provenance", provenance},
            {"total_tokens", all.tokens},
            {"total_cost", dollars_json(all.cost_micros)},
            {"total_cost_partial", all.unknown_cost_rows > 0},
            {"remaining_usd", remaining ? Json(*remaining) : Json(nullptr)},
            {"last_activity", all.last_ts_ms ? Json(iso_utc_ms(all.last_ts_ms)) : Json(nullptr)},
            {"freshness",
             {{"timestamp", all.last_ts_ms ? Json(iso_utc_ms(all.last_ts_ms)) : Json(nullptr)},
              {"status", fstatus},
              {"age_minutes", age_min >= 0 ? Json(r(age_min, 1)) : Json(nullptr)},
              {"score", fscore}}},
            {"burn_rate_tokens_per_hour", {{"5min", r(t5, 4)}, {"24h", r(t24, 4)}, {"7d", r(t7, 4)}}},
            {"depletion_rate_usd_per_hour",
             {{"5min", r(u5, 6)}, {"24h", r(u24, 6)}, {"7d", r(u7, 6)}, {"weighted", r(weighted, 6)}}},
            {"pace", {{"direction", direction}, {"ratio_24h_vs_7d", ratio}}},
            {"runway",
             {{"status", status},
              {"likely_hours", hours_json(likely)},
              {"current_pace_hours", hours_json(pace_h)},
              {"conservative_hours", hours_json(conservative)},
              {"exhaustion_date_likely", date_for(likely)},
              {"exhaustion_date_current_pace", date_for(pace_h)},
              {"exhaustion_date_conservative", date_for(conservative)}}},
            {"confidence",
             {{"tier", tier},
              {"score", score},
              {"factors",
               {{"data_freshness", fscore},
                {"rate_volatility", r(volatility, 4)},
                {"sample_count", coverage},
                {"plan_completeness", completeness}}},
              {"explanation", explanation}}},
            {"telemetry",
             {{"explanation", capture_explanation(provenance)}, {"capture_methods", capture_methods_json(captured)}}},
            {"top_models", top_models}};
}

}  // namespace

// One entry per provider known from rows, plans or grants. Only providers with stored rows get a
// forecast and count towards the summary.
Result<Json> runway_payload(Tx& tx, AppMode mode, std::int64_t now_ms, const Json& plans, const Json& grants) {
    WindowMemo memo(tx, mode);
    VEXA_ASSIGN_OR_RETURN(auto captured, capture_counts(tx, mode));
    // The whole history is asked for first, so the shorter windows below can take their polled and
    // assistant rows from what the memo already holds.
    VEXA_ASSIGN_OR_RETURN(auto all, memo.sums(0, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto models, memo.sums(0, kFar, Grouping::ProviderModel));
    VEXA_ASSIGN_OR_RETURN(auto m5, memo.sums(now_ms - 5 * kMinute, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto d1, memo.sums(now_ms - 24 * 60 * kMinute, kFar, Grouping::Provider));
    VEXA_ASSIGN_OR_RETURN(auto d7, memo.sums(now_ms - 7 * 24 * 60 * kMinute, kFar, Grouping::Provider));
    std::map<std::string, GroupSums> a5, a24, a7;
    for (const auto& g : m5) a5[g.provider] = g;
    for (const auto& g : d1) a24[g.provider] = g;
    for (const auto& g : d7) a7[g.provider] = g;
    std::map<std::string, GroupSums> seen;
    for (const auto& g : all) seen[g.provider] = g;
    // The union of the three sources without duplicates: a plan is added only if no rows named the
    // provider, a grant only if neither rows nor plans did.
    std::vector<std::string> ids;
    for (const auto& [p, g] : seen) ids.push_back(p);
    if (plans.is_object())
        for (const auto& [p, plan] : plans.items())
            if (!seen.count(p)) ids.push_back(p);
    if (grants.is_object())
        for (const auto& [p, summary] : grants.items())
            if (!seen.count(p) && !(plans.is_object() && plans.contains(p))) ids.push_back(p);
    // JSON objects order their keys themselves; the sort matters for the loop below, where the
    // first of two equally near exhaustions is kept.
    std::sort(ids.begin(), ids.end());

    Json providers = Json::object();
    Json nearest = nullptr;
    double nearest_hours = INFINITY;
    int score_sum = 0, score_n = 0;
    for (const auto& p : ids) {
        // A plan that is not an object is treated as no plan, so the value() calls below have an
        // object to work on.
        Json plan = plans.is_object() && plans.contains(p) && plans[p].is_object() ? plans[p] : Json::object();
        Json plan_out = {{"configured", !plan.empty()},
                         {"credit_usd", plan.contains("credit_usd") ? plan["credit_usd"] : Json(nullptr)},
                         {"credit_label", plan.value("credit_label", "")},
                         {"plan_type", plan.value("plan_type", "")},
                         {"reset_date", plan.contains("reset_date") ? plan["reset_date"] : Json(nullptr)},
                         {"source", plan.empty() ? Json(nullptr) : Json("user_configured")}};
        Json api = nullptr;
        if (seen.count(p)) {
            std::vector<GroupSums> own;
            for (const auto& m : models)
                if (m.provider == p) own.push_back(m);
            GroupSums g = seen[p];
            // operator[] creates zeroed sums for a window in which the provider had no rows, and
            // estimate then sees a rate of 0.
            a5[p].provider = a24[p].provider = a7[p].provider = p;
            api = estimate(g, a5[p], a24[p], a7[p], plan, own, captured[p], now_ms);
            score_sum += api["confidence"]["score"].get<int>();
            ++score_n;
            const Json& h = api["runway"]["likely_hours"];
            // Null hours are passed over. An exhausted provider has 0 hours and therefore becomes
            // the nearest.
            if (h.is_number() && h.get<double>() < nearest_hours) {
                nearest_hours = h.get<double>();
                nearest = p;
            }
        }
        providers[p] = {{"plan", plan_out}, {"api", api}, {"frontier", nullptr}};
        // One-off credits are recorded beside the plan, not added to it.
        if (mode == AppMode::Live)
            providers[p]["credit_grant_summary"] = grants.is_object() && grants.contains(p)
                                                       ? grants[p]
                                                       : Json{{"active_count", 0}, {"active_face_value_usd", 0.0}};
    }
    // Plain mean over the providers with rows, not weighted by spend: scores of 90 and 53 average
    // 71.5, which rounds to 72 and reads HIGH. Without such providers it is 0, so LOW.
    int aggregate = score_n ? static_cast<int>(std::lround(static_cast<double>(score_sum) / score_n)) : 0;
    return Json{
        {"mode", app_mode_word(mode)},
        {"requested_sources", {"api", "frontier"}},
        {"providers", providers},
        {"summary",
         {{"nearest_exhaustion_provider", nearest},
          {"nearest_exhaustion_source", nearest.is_null() ? Json(nullptr) : Json("api")},
          {"nearest_exhaustion_hours", nearest.is_null() ? Json(nullptr) : Json(r(nearest_hours, 4))},
          {"nearest_exhaustion_confidence",
           nearest.is_null() ? Json(nullptr) : providers[nearest.get<std::string>()]["api"]["confidence"]["tier"]},
          {"aggregate_confidence", aggregate >= 72   ? "HIGH"
                                   : aggregate >= 48 ? "MEDIUM"
                                                     : "LOW"},
          {"aggregate_confidence_score", aggregate}}}};
}

}  // namespace vexa::service
