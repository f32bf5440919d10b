#include "metering/admission.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "core/log.hpp"
#include "limits/flight_rules.hpp"
#include "limits/model_membership.hpp"
#include "metering/rate_room.hpp"
#include "pricing/price_table.hpp"
#include "settings/settings_service.hpp"
#include "stats/assistant_rows.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

struct Scope {
    std::string label;  // "global", "provider openai", "project alpha · model gpt-4o", ...
    ScopeFilter filter;
    const Json* node;
};

bool flag_on(const Json& settings, const char* map, const std::string& key) {
    if (key.empty() || !settings.contains(map) || !settings[map].is_object()) return false;
    const Json& m = settings[map];
    return m.contains(key) && m[key].is_boolean() && m[key].get<bool>();
}

const Json* child(const Json& node, const char* map, const std::string& key) {
    if (key.empty() || !node.is_object() || !node.contains(map) || !node[map].is_object()) return nullptr;
    const Json& m = node[map];
    return m.contains(key) && m[key].is_object() ? &m[key] : nullptr;
}

struct BudgetWindow {
    const char* name;
    const char* text;
    std::int64_t ms;
};
constexpr BudgetWindow kWindows[] = {{"hourly", "rolling hour", 3600LL * 1000},
                                     {"daily", "rolling 24 hours", 86400LL * 1000},
                                     {"monthly", "rolling 30 days", 30LL * 86400 * 1000}};

// Model switch and limit keys are catalog ids, display names or API labels.
// The request's model is the one a key names when both lead to the same
// catalog entry, or read alike after the catalog's normalisation or after
// the policy's (which drops dated, preview and channel suffixes, so a dated
// alias cannot slip past a switch or limit set on its model).
bool names_model(const std::string& key, const AdmissionTarget& t, const PriceTable& prices, bool provider_known) {
    std::string k = provider_known ? prices.model_key(t.provider, key) : prices.model_key_any_provider(key);
    if (k == t.model_key || normalize_model_label(key) == normalize_model_label(t.model)) return true;
    std::string policy_key = normalize_policy_model(key);
    return !policy_key.empty() && (policy_key == normalize_policy_model(t.model) ||
                                   normalize_policy_model(k) == normalize_policy_model(t.model_key));
}

bool model_switch_on(const Json& settings, const AdmissionTarget& t, const PriceTable& prices) {
    if (!settings.contains("model_killswitches") || !settings["model_killswitches"].is_object()) return false;
    for (const auto& [key, on] : settings["model_killswitches"].items())
        if (on.is_boolean() && on.get<bool>() && names_model(key, t, prices, false)) return true;
    return false;
}

const Json* model_child(const Json& node, const AdmissionTarget& t, const PriceTable& prices, bool provider_known) {
    if (!node.is_object() || !node.contains("models") || !node["models"].is_object()) return nullptr;
    for (const auto& [key, value] : node["models"].items())
        if (value.is_object() && names_model(key, t, prices, provider_known)) return &value;
    return nullptr;
}

std::vector<Scope> scopes_of(const Json& policy, const AdmissionTarget& t, const PriceTable& prices) {
    std::vector<Scope> out;
    if (!policy.is_object()) return out;
    if (policy.contains("global") && policy["global"].is_object()) out.push_back({"global", {}, &policy["global"]});
    if (const Json* p = child(policy, "providers", t.provider)) {
        out.push_back({"provider " + t.provider, {t.provider, "", ""}, p});
        if (const Json* m = model_child(*p, t, prices, true))
            out.push_back({"provider " + t.provider + " model " + t.model, {t.provider, t.model_key, ""}, m});
    }
    if (const Json* m = model_child(policy, t, prices, false))
        out.push_back({"model " + t.model, {"", t.model_key, ""}, m});
    if (const Json* j = child(policy, "projects", t.project)) {
        std::string pj = "project " + t.project;
        out.push_back({pj, {"", "", t.project}, j});
        if (const Json* p = child(*j, "providers", t.provider)) {
            out.push_back({pj + " provider " + t.provider, {t.provider, "", t.project}, p});
            if (const Json* m = model_child(*p, t, prices, true))
                out.push_back(
                    {pj + " provider " + t.provider + " model " + t.model, {t.provider, t.model_key, t.project}, m});
        }
        if (const Json* m = model_child(*j, t, prices, false))
            out.push_back({pj + " model " + t.model, {"", t.model_key, t.project}, m});
    }
    return out;
}

// An enabled bucket's limit, or nothing.
std::optional<double> enabled_limit(const Json* bucket) {
    if (!bucket || !bucket->is_object()) return std::nullopt;
    if (!bucket->contains("enabled") || !(*bucket)["enabled"].is_boolean() || !(*bucket)["enabled"].get<bool>())
        return std::nullopt;
    if (!bucket->contains("limit") || !(*bucket)["limit"].is_number()) return std::nullopt;
    double v = (*bucket)["limit"].get<double>();
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    // Writes are checked to stay below this; an older record's larger value
    // is held at it, so the figures computed from it stay in range.
    return std::min(v, 9007199254740991.0);
}

const Json* rate_bucket(const Json& node, const char* unit) {
    if (!node.contains(unit) || !node[unit].is_object()) return nullptr;
    const Json& r = node[unit];
    if (r.contains("minute") && r["minute"].is_object()) return &r["minute"];
    return &r;
}

// A scope node holds an enabled budget, request rate or token rate.
bool any_bucket_enabled(const Json& node) {
    if (node.contains("budget") && node["budget"].is_object())
        for (const auto& w : kWindows)
            if (enabled_limit(node["budget"].contains(w.name) ? &node["budget"][w.name] : nullptr)) return true;
    return enabled_limit(rate_bucket(node, "rpm")) || enabled_limit(rate_bucket(node, "tpm"));
}

bool models_limited(const Json* node) {
    if (!node || !node->is_object() || !node->contains("models") || !(*node)["models"].is_object()) return false;
    for (const auto& [key, value] : (*node)["models"].items())
        if (value.is_object() && any_bucket_enabled(value)) return true;
    return false;
}

// Whether a switch or limit set on some model could be the one that applies
// to a request whose model is unknown.
bool model_rule_could_apply(const Json& settings, const Json& policy, const AdmissionTarget& t) {
    if (settings.contains("model_killswitches") && settings["model_killswitches"].is_object())
        for (const auto& [key, on] : settings["model_killswitches"].items())
            if (on.is_boolean() && on.get<bool>()) return true;
    if (!policy.is_object()) return false;
    if (models_limited(&policy) || models_limited(child(policy, "providers", t.provider))) return true;
    const Json* project = child(policy, "projects", t.project);
    return project && (models_limited(project) || models_limited(child(*project, "providers", t.provider)));
}

std::string dollars(std::int64_t micros) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "$%.2f", static_cast<double>(micros) / 1e6);
    return buf;
}

bool matches(const ScopeFilter& f, const AdmissionTarget& t) {
    return (f.provider.empty() || f.provider == t.provider) && (f.model_key.empty() || f.model_key == t.model_key) &&
           (f.project.empty() || f.project == t.project);
}

}  // namespace

AdmissionControl::Decision AdmissionControl::check_locked(Tx& tx, const Json& settings, const AdmissionTarget& t,
                                                          const RequestEstimate& estimate, std::int64_t now_ms) {
    Decision d;
    auto blocked = [&](BlockKind kind, std::string message) {
        d.block = kind;
        d.message = std::move(message);
        // A switch holds until someone turns it off; limits say below.
        if (kind == BlockKind::KillSwitch || kind == BlockKind::Unpriced) d.retry.never = true;
        return std::move(d);
    };
    const Json& master = settings.contains("kill_switch_active") ? settings["kill_switch_active"] : Json(false);
    if (!master.is_boolean())
        return blocked(
            BlockKind::StoreUnavailable,
            "Vexa could not read its kill switches and limits from the local store; the request was blocked.");
    if (master.get<bool>())
        return blocked(BlockKind::KillSwitch, "Vexa kill switch is active: all proxied provider traffic is blocked.");
    if (flag_on(settings, "provider_killswitches", t.provider))
        return blocked(BlockKind::KillSwitch,
                       "Vexa kill switch for provider " + t.provider + " is active: its proxied traffic is blocked.");
    if (model_switch_on(settings, t, prices_))
        return blocked(BlockKind::KillSwitch,
                       "Vexa kill switch for model " + t.model + " is active: its proxied traffic is blocked.");
    if (flag_on(settings, "project_killswitches", t.project))
        return blocked(BlockKind::KillSwitch,
                       "Vexa kill switch for project " + t.project + " is active: its proxied traffic is blocked.");

    const Json empty = Json::object();
    const Json& policy = settings.contains("enforced_limits_v1") ? settings["enforced_limits_v1"] : empty;
    if (t.model_evidence != ModelEvidence::Named && model_rule_could_apply(settings, policy, t)) {
        d.retry.never = true;
        return blocked(BlockKind::ModelUnknown,
                       t.model_evidence == ModelEvidence::Unreadable
                           ? "Vexa could not read this request's JSON body, so the kill switches and limits set on "
                             "models cannot be checked; the request was blocked."
                           : "This request names no model, so the kill switches and limits set on models cannot be "
                             "checked; the request was blocked.");
    }
    // The assistant's own rows are left out of the sums while its setting says so.
    const bool assistant_left_out = assistant_rows_left_out(settings);
    auto without_assistant = [&](Result<WindowSums> sums, std::int64_t since_ms,
                                 const ScopeFilter& f) -> Result<WindowSums> {
        if (!sums || !assistant_left_out) return sums;
        VEXA_ASSIGN_OR_RETURN(WindowSums share, spend_.assistant_since(tx, since_ms, f));
        sums->requests -= share.requests;
        sums->cost_micros -= share.cost_micros;
        sums->tokens -= share.tokens;
        return sums;
    };
    // Usage polled from the organisation reports adds to the budgets of
    // every scope but a project's (it has none); rates see only proxied rows.
    auto with_polled = [&](Result<WindowSums> sums, std::int64_t since_ms, const ScopeFilter& f) -> Result<WindowSums> {
        if (!sums) return sums;
        VEXA_ASSIGN_OR_RETURN(WindowSums share, spend_.polled_since(tx, since_ms, f));
        sums->requests += share.requests;
        sums->cost_micros += share.cost_micros;
        sums->tokens += share.tokens;
        return sums;
    };
    const std::string unsized = "Vexa cannot size this request (a token count in it is out of range), so the ";
    for (const Scope& s : scopes_of(policy, t, prices_)) {
        std::int64_t reserved_cost = 0, reserved_tokens = 0, reserved_requests = 0;
        std::vector<WindowEntry> in_flight;
        for (const auto& r : reserved_) {
            if (!matches(s.filter, r.target)) continue;
            reserved_cost += r.estimate.cost_micros.value_or(0);
            reserved_tokens += r.estimate.tokens;
            ++reserved_requests;
            in_flight.push_back({r.since_ms, r.estimate.tokens});
        }
        // Over a per-minute rate by `excess`: when the stored rows and the
        // requests in flight will have freed that much (a store that cannot
        // be read leaves it unsaid).
        auto rate_room = [&](RateUnit unit, std::int64_t excess) {
            auto rows = window_entries(tx, AppMode::Live, now_ms - 60000, s.filter);
            if (!rows) return;
            rows->insert(rows->end(), in_flight.begin(), in_flight.end());
            d.retry.after_seconds = seconds_until_room(std::move(*rows), unit, excess, now_ms, 60000);
            d.retry.never = !d.retry.after_seconds;
        };
        if (s.node->contains("budget") && (*s.node)["budget"].is_object()) {
            const Json& budget = (*s.node)["budget"];
            for (const auto& w : kWindows) {
                auto limit = enabled_limit(budget.contains(w.name) ? &budget[w.name] : nullptr);
                if (!limit) continue;
                if (!unwritten_.empty())
                    return blocked(BlockKind::StoreUnavailable,
                                   "Vexa cannot write to its local store, so the enforced " + std::string(w.name) +
                                       " budget of the " + s.label + " scope cannot be kept; the request was blocked.");
                if (!estimate.sized) {
                    d.retry.never = true;
                    return blocked(BlockKind::Unsized, unsized + "enforced " + w.name + " budget of the " + s.label +
                                                           " scope cannot be kept; the request was blocked.");
                }
                if (!estimate.cost_micros)
                    return blocked(BlockKind::Unpriced,
                                   "Vexa has no price for model " + t.model + ", so the enforced " + w.name +
                                       " budget of the " + s.label + " scope cannot be kept; the request was blocked.");
                auto sums =
                    with_polled(without_assistant(spend_.since(tx, now_ms - w.ms, s.filter), now_ms - w.ms, s.filter),
                                now_ms - w.ms, s.filter);
                if (!sums)
                    return blocked(BlockKind::StoreUnavailable,
                                   "Vexa could not read its spend from the local store; the request was blocked.");
                // No budget is near a trillion dollars; the bound keeps the micro-dollars in range.
                auto limit_micros = static_cast<std::int64_t>(std::llround(std::min(*limit, 1e12) * 1e6));
                std::int64_t committed = sums->cost_micros + reserved_cost;
                if (committed + *estimate.cost_micros > limit_micros) {
                    // A budget's window rolls slowly; the caller should not retry on its own.
                    d.retry.never = true;
                    return blocked(BlockKind::Limit, "Vexa enforced limit reached: the " + s.label + " " + w.name +
                                                         " budget of " + dollars(limit_micros) + " (" + w.text +
                                                         ") would be exceeded by this request; " + dollars(committed) +
                                                         " is already spent or in flight.");
                }
            }
        }
        auto rpm = enabled_limit(rate_bucket(*s.node, "rpm"));
        auto tpm = enabled_limit(rate_bucket(*s.node, "tpm"));
        if (tpm && !estimate.sized) {
            d.retry.never = true;
            return blocked(BlockKind::Unsized, unsized + "tokens-per-minute limit of the " + s.label +
                                                   " scope cannot be kept; the request was blocked.");
        }
        if (rpm || tpm) {
            auto sums =
                without_assistant(window_sums(tx, AppMode::Live, now_ms - 60000, s.filter), now_ms - 60000, s.filter);
            if (!sums)
                return blocked(BlockKind::StoreUnavailable,
                               "Vexa could not read its request counts from the local store; the request was blocked.");
            if (rpm && static_cast<double>(sums->requests + reserved_requests + 1) > *rpm) {
                rate_room(RateUnit::Requests,
                          sums->requests + reserved_requests + 1 - static_cast<std::int64_t>(std::floor(*rpm)));
                return blocked(BlockKind::Limit, "Vexa enforced limit reached: the " + s.label + " scope allows " +
                                                     std::to_string(static_cast<std::int64_t>(*rpm)) +
                                                     " requests per minute.");
            }
            if (tpm && static_cast<double>(sums->tokens + reserved_tokens + estimate.tokens) > *tpm) {
                // A request larger than the whole rate never fits.
                if (static_cast<double>(estimate.tokens) > *tpm) d.retry.never = true;
                else
                    rate_room(RateUnit::Tokens, sums->tokens + reserved_tokens + estimate.tokens -
                                                    static_cast<std::int64_t>(std::floor(*tpm)));
                return blocked(BlockKind::Limit, "Vexa enforced limit reached: the " + s.label + " scope allows " +
                                                     std::to_string(static_cast<std::int64_t>(*tpm)) +
                                                     " tokens per minute.");
            }
        }
    }
    return d;
}

AdmissionControl::AdmissionControl(const Clock& clock, Database& db, SettingsService& settings,
                                   const PriceTable& prices)
    : clock_(clock),
      db_(db),
      spend_(clock),
      commits_(db, &spend_, [this](std::span<const std::uint64_t> holds) { drop_holds(holds); }),
      settings_(settings),
      prices_(prices) {}

AdmissionControl::Decision AdmissionControl::unreadable() {
    Decision d;
    d.block = BlockKind::StoreUnavailable;
    d.message = "Vexa could not read its kill switches and limits from the local store; the request was blocked.";
    return d;
}

AdmissionControl::Decision AdmissionControl::admit(const AdmissionTarget& target, const RequestEstimate& estimate,
                                                   Rules rules) {
    auto decided = db_.read([&](Tx& tx) { return admit(tx, target, estimate, rules); });
    if (!decided) return unreadable();
    return std::move(*decided);
}

Result<AdmissionControl::Decision> AdmissionControl::admit(Tx& tx, const AdmissionTarget& target,
                                                           const RequestEstimate& estimate, Rules rules) {
    std::int64_t now = clock_.wall_ms();
    // The holds are read inside the store's read, so that a row committed
    // with its hold dropped (drop_holds) is seen either as the hold or as
    // the row, never as both.
    VEXA_ASSIGN_OR_RETURN(auto settings, settings_.stored(tx, AppMode::Live, UnreadableValue::Fail));
    std::lock_guard lock(mu_);
    if (unwritten_.size() >= kMaxUnwritten) {
        Decision d;
        d.block = BlockKind::StoreUnavailable;
        d.message =
            "Vexa cannot write to its local store and holds as many unrecorded requests as it can; the request "
            "was blocked.";
        return d;
    }
    Decision d = check_locked(tx, *settings, target, estimate, now);
    // Only a limit's refusal is the rules' to change: switches, an
    // unreadable store and requests that cannot be sized stay refused.
    if (rules == Rules::Apply && (d.block == BlockKind::Limit || d.block == BlockKind::Unpriced))
        apply_flight_rules(*settings, target, d);
    if (d.block != BlockKind::None) return d;
    std::uint64_t id = next_id_++;
    reserved_.push_back(Reservation{id, target, estimate, now});
    d.admission = std::make_unique<Admission>(*this, id);
    return d;
}

void AdmissionControl::apply_flight_rules(const Json& settings, const AdmissionTarget& target, Decision& d) {
    FlightRules flight = normalize_flight_rules(settings);
    if (flight.mode == FlightMode::Observe && !unwritten_.empty()) {
        // Spend that lives only in memory: a later scope's budget may
        // be the one that cannot be kept, so nothing is let through.
        d.block = BlockKind::StoreUnavailable;
        d.message =
            "Vexa cannot write to its local store, so its enforced budgets cannot be kept; the request was "
            "blocked.";
        d.retry = {};
    } else if (flight.mode == FlightMode::Observe) {
        d.block = BlockKind::None;
        d.retry = {};
        d.flight = Flight::Observed;
    } else if (flight.mode == FlightMode::Reroute) {
        d.flight = Flight::RerouteAsked;
        d.reroute_model = reroute_target(flight, target.provider, prices_);
    }
}

Result<std::int64_t> AdmissionControl::reserve_row(const RequestRow& row, std::optional<std::int64_t> cost_micros) {
    return commits_.reserve(row, cost_micros);
}

void AdmissionControl::drop_holds(std::span<const std::uint64_t> ids) {
    std::lock_guard lock(mu_);
    std::erase_if(reserved_,
                  [&](const Reservation& r) { return std::find(ids.begin(), ids.end(), r.id) != ids.end(); });
}

AdmissionControl::~AdmissionControl() {
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    retry_cv_.notify_all();
    if (retry_thread_.joinable()) retry_thread_.join();
    if (unwritten_.empty()) return;
    // One last try, waiting for the lock as an ordinary write does.
    auto written = db_.write([&](Tx& tx) -> Result<void> {
        for (const auto& u : unwritten_) VEXA_TRY(insert_request_row(tx, u.row));
        return ok();
    });
    if (!written)
        log_line(std::to_string(unwritten_.size()) + " request rows were never stored: " + written.error().message);
    std::vector<Unwritten> done = std::move(unwritten_);  // their holds go after the lock is free
}

Result<void> AdmissionControl::record(std::unique_ptr<Admission> admission, const RequestRow& row) {
    bool behind_others = false;
    {
        std::lock_guard lock(mu_);
        behind_others = !unwritten_.empty();
        // Until the row is stored, the hold stands for what the request
        // really used, where known.
        if (admission) restate_hold(admission->id_, row);
    }
    // Rows wait behind the ones already held, so no request waits out the
    // store's lock time again while it refuses writes.
    if (!behind_others) {
        // The hold is dropped with the commit (drop_holds): the request is
        // always counted by exactly one of the two.
        auto stored = commits_.commit(row, admission ? admission->id_ : 0);
        if (stored) return stored;
        hold_unwritten(std::move(admission), row);
        return stored;
    }
    hold_unwritten(std::move(admission), row);
    return fail(ErrorKind::Other, "the local store refuses writes");
}

void AdmissionControl::restate_hold(std::uint64_t id, const RequestRow& row) {
    for (auto& r : reserved_) {
        if (r.id != id) continue;
        if (row.cost_micros) r.estimate.cost_micros = row.cost_micros;
        if (row.input_tokens && row.output_tokens) r.estimate.tokens = *row.input_tokens + *row.output_tokens;
        return;
    }
}

void AdmissionControl::hold_unwritten(std::unique_ptr<Admission> admission, const RequestRow& row) {
    std::lock_guard lock(mu_);
    // The hold now stands for what the request really used, where known.
    if (admission) restate_hold(admission->id_, row);
    unwritten_.push_back(Unwritten{row, std::move(admission)});
    if (!retry_thread_.joinable()) retry_thread_ = std::thread([this] { retry_loop(); });
}

void AdmissionControl::retry_loop() {
    std::unique_lock lock(mu_);
    while (!stopping_) {
        retry_cv_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
        if (stopping_ || unwritten_.empty()) continue;
        std::vector<RequestRow> rows;
        rows.reserve(unwritten_.size());
        for (const auto& u : unwritten_) rows.push_back(u.row);
        lock.unlock();
        // Without waiting on the lock: the retry must not hold up the
        // requests that read the store meanwhile.
        auto written = db_.write_now_then(
            [&](Tx& tx) -> Result<void> {
                for (const auto& row : rows) VEXA_TRY(insert_request_row(tx, row));
                return ok();
            },
            [&] {
                // Their holds go with the commit, as a fresh row's do.
                std::vector<std::uint64_t> ids;
                {
                    std::lock_guard held(mu_);
                    for (std::size_t i = 0; i < rows.size(); ++i)
                        if (unwritten_[i].admission) ids.push_back(unwritten_[i].admission->id_);
                }
                drop_holds(ids);
            });
        lock.lock();
        if (!written) continue;
        std::vector<Unwritten> done(
            std::make_move_iterator(unwritten_.begin()),
            std::make_move_iterator(unwritten_.begin() + static_cast<std::ptrdiff_t>(rows.size())));
        unwritten_.erase(unwritten_.begin(), unwritten_.begin() + static_cast<std::ptrdiff_t>(rows.size()));
        lock.unlock();
        done.clear();  // drops their holds (which takes the lock)
        lock.lock();
    }
}

void AdmissionControl::release(std::uint64_t id) {
    std::lock_guard lock(mu_);
    for (auto it = reserved_.begin(); it != reserved_.end(); ++it) {
        if (it->id == id) {
            reserved_.erase(it);
            return;
        }
    }
}

}  // namespace vexa::service
