/*
 * Splits each provider's daily cost by capture kind. capture_spend_by_day first asks
 * methods_in_window which methods a provider has in the window: with more than one, add_mixed_days
 * sums the request rows, otherwise the day sums are reused with their polled share taken out. Both
 * paths fill the same per-day map, the polled buckets are then added once under their own kind,
 * and kinds_json writes the result. The day sums, the polled sums and since_ms must describe the
 * same window, or the subtraction mixes different days.
 */
#include "stats/capture_days.hpp"

#include <array>
#include <optional>
#include <set>
#include <vector>

#include "stats/assistant_rows.hpp"
#include "stats/polled_rows.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

constexpr std::array<const char*, 4> kKinds = {"proxy_request", "polling_admin", "assistant_cloud", "legacy_unknown"};

// A sum that stays null until a known cost arrives, so unknown is kept apart from free: adding
// null and then 200 gives 200, adding null alone leaves null.
struct KindSum {
    std::optional<std::int64_t> cost_micros;
    void add(std::optional<std::int64_t> c) {
        if (c) cost_micros = cost_micros.value_or(0) + *c;
    }
};
using KindSums = std::map<std::string, KindSum>;

Json kinds_json(const KindSums& sums) {
    Json out = Json::object();
    for (const char* k : kKinds) {
        auto it = sums.find(k);
        // A kind without an entry had no rows and reads 0.0; an entry whose cost is null had rows
        // of unknown cost. Code that fills the sums must therefore create an entry only for a kind
        // that has rows.
        out[k] = it == sums.end() ? Json(0.0) : dollars_json(it->second.cost_micros);
    }
    return out;
}

// The methods stored for a provider at or after since_ms: each distinct
// word is found by one index seek, then checked for a row in the window.
Result<std::vector<std::string>> methods_in_window(Tx& tx, AppMode mode, const std::string& provider,
                                                   std::int64_t since_ms) {
    std::vector<std::string> out;
    std::string after;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(auto next, Statement::prepare(tx,
                                                            "SELECT MIN(capture_method) FROM requests WHERE mode = ?1 "
                                                            "AND provider = ?2 AND capture_method > ?3"));
        next.bind(1, app_mode_word(mode)).bind(2, provider).bind(3, after);
        VEXA_ASSIGN_OR_RETURN(bool row, next.step());
        // MIN without GROUP BY answers one row even when nothing matches, so the null is what ends
        // the loop. Two stored methods take three turns, the last finding nothing past the second.
        if (!row || next.is_null(0)) break;
        // Moved on before the window check, so a method with only older rows is passed over
        // instead of being found again.
        after = next.text(0);
        VEXA_ASSIGN_OR_RETURN(auto recent, Statement::prepare(tx,
                                                              "SELECT 1 FROM requests WHERE mode = ?1 AND provider = "
                                                              "?2 AND capture_method = ?3 AND ts_ms >= ?4 LIMIT 1"));
        recent.bind(1, app_mode_word(mode)).bind(2, provider).bind(3, after).bind(4, since_ms);
        VEXA_ASSIGN_OR_RETURN(bool found, recent.step());
        if (found) out.push_back(after);
    }
    return out;
}

// A mixed provider's days, summed from its request rows.
Result<void> add_mixed_days(Tx& tx, AppMode mode, const std::string& provider, std::int64_t since_ms,
                            bool assistant_left_out, std::map<std::string, KindSums>& per_day) {
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(tx,
                                    "SELECT strftime('%Y-%m-%d', ts_ms / 1000, 'unixepoch', 'localtime') AS d, "
                                    "capture_method, SUM(cost_micros) FROM requests"
                                    " WHERE mode = ?1 AND provider = ?2 AND ts_ms >= ?3 GROUP BY d, capture_method"));
    st.bind(1, app_mode_word(mode)).bind(2, provider).bind(3, since_ms);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // Skipped before per_day is touched, so these rows leave neither a kind nor an otherwise
        // empty day behind.
        if (assistant_left_out && st.text(1) == kAssistantCaptureMethod) continue;
        KindSum& k = per_day[st.text(0)][capture_kind(st.text(1))];
        // SUM passes over null costs and is null only when the whole group is unknown. Unlisted
        // methods share one kind, so groups of null and 200 on the same day add up to 200.
        k.add(st.is_null(2) ? std::nullopt : std::optional<std::int64_t>(st.integer(2)));
    }
    return {};
}

}  // namespace

// The pointer returned is to a fixed literal, not into the argument, so it outlives the string
// passed in.
const char* capture_kind(const std::string& stored_method) {
    for (const char* k : kKinds)
        if (stored_method == k) return k;
    return "legacy_unknown";
}

Result<std::map<std::pair<std::string, std::string>, Json>> capture_spend_by_day(Tx& tx, AppMode mode,
                                                                                 std::int64_t since_ms,
                                                                                 const BucketSums& days,
                                                                                 const BucketExtras& extras) {
    std::set<std::string> providers;
    for (const auto& [key, sums] : days) providers.insert(key.second);
    // The polled buckets the day sums hold, per day and provider.
    const BucketSums& polled = extras.polled;
    std::map<std::pair<std::string, std::string>, Json> out;
    // The day sums already leave the assistant's rows out while its setting says so.
    const bool assistant_left_out = extras.assistant_left_out;
    for (const auto& provider : providers) {
        VEXA_ASSIGN_OR_RETURN(auto methods, methods_in_window(tx, mode, provider, since_ms));
        // Done before the methods are counted: a provider with proxy_request and assistant_cloud
        // rows then has one method left and can take its day sums.
        if (assistant_left_out) std::erase(methods, std::string(kAssistantCaptureMethod));
        std::map<std::string, KindSums> per_day;
        if (methods.size() > 1) {
            VEXA_TRY(add_mixed_days(tx, mode, provider, since_ms, assistant_left_out, per_day));
        } else {
            // One method: the day sums less their polled share.
            const char* kind = methods.empty() ? nullptr : capture_kind(methods.front());
            for (const auto& [key, sums] : days) {
                if (key.second != provider) continue;
                // Creates the day even if no kind gets a cost below, so it is still answered, with
                // zeros.
                KindSums& day = per_day[key.first];
                auto p = polled.find(key);
                GroupSums rest = sums;
                if (p != polled.end()) {
                    rest.requests -= p->second.requests;
                    rest.unknown_cost_rows -= p->second.unknown_cost_rows;
                    // With 10 requests at 900 micros, 4 of them polled at 300, 6 requests at 600
                    // remain for the one method.
                    if (rest.cost_micros && p->second.cost_micros) *rest.cost_micros -= *p->second.cost_micros;
                    // If 3 polled requests cost 300 and 2 others have unknown costs, the
                    // subtraction leaves 0 for those 2; the reset turns that into unknown rather
                    // than free.
                    if (rest.known_cost_rows() <= 0) rest.cost_micros.reset();
                }
                // With no method in the window there is no kind to credit, and with no requests
                // left the kind stays absent and reads 0.
                if (kind && rest.requests > 0) day[kind].cost_micros = rest.cost_micros;
            }
        }
        // Neither path above has counted the buckets yet: request rows don't include them and the
        // day sums had them removed. add() joins them to any stored rows of the same method.
        for (const auto& [key, sums] : polled)
            if (key.second == provider) per_day[key.first][kPolledCaptureMethod].add(sums.cost_micros);
        for (const auto& [day, sums] : per_day) out[{day, provider}] = kinds_json(sums);
    }
    return out;
}

}  // namespace vexa::service
