#include "metering/admission.hpp"

#include <cmath>
#include <cstdio>

#include "limits/model_membership.hpp"
#include "metering/rate_room.hpp"
#include "pricing/price_table.hpp"
#include "settings/settings_service.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

struct Scope {
    std::string label;    // "global", "provider openai", "project alpha · model gpt-4o", ...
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

// Model switch and limit keys are catalog ids, display names or API labels.
// The request's model is the one a key names when both lead to the same
// catalog entry, or read alike after the catalog's normalisation or after
// the policy's (which drops dated, preview and channel suffixes, so a dated
// alias cannot slip past a switch or limit set on its model).
bool names_model(const std::string& key, const AdmissionTarget& t, const PriceTable& prices, bool provider_known) {
    std::string k = provider_known ? prices.model_key(t.provider, key) : prices.model_key_any_provider(key);
    if (k == t.model_key || normalize_model_label(key) == normalize_model_label(t.model)) return true;
    std::string policy_key = normalize_policy_model(key);
    return !policy_key.empty() && (policy_key == normalize_policy_model(t.model) || normalize_policy_model(k) == normalize_policy_model(t.model_key));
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
    if (const Json* m = model_child(policy, t, prices, false)) out.push_back({"model " + t.model, {"", t.model_key, ""}, m});
    if (const Json* j = child(policy, "projects", t.project)) {
        std::string pj = "project " + t.project;
        out.push_back({pj, {"", "", t.project}, j});
        if (const Json* p = child(*j, "providers", t.provider)) {
            out.push_back({pj + " provider " + t.provider, {t.provider, "", t.project}, p});
            if (const Json* m = model_child(*p, t, prices, true))
                out.push_back({pj + " provider " + t.provider + " model " + t.model, {t.provider, t.model_key, t.project}, m});
        }
        if (const Json* m = model_child(*j, t, prices, false))
            out.push_back({pj + " model " + t.model, {"", t.model_key, t.project}, m});
    }
    return out;
}

// An enabled bucket's limit, or nothing.
std::optional<double> enabled_limit(const Json* bucket) {
    if (!bucket || !bucket->is_object()) return std::nullopt;
    if (!bucket->contains("enabled") || !(*bucket)["enabled"].is_boolean() || !(*bucket)["enabled"].get<bool>()) return std::nullopt;
    if (!bucket->contains("limit") || !(*bucket)["limit"].is_number()) return std::nullopt;
    double v = (*bucket)["limit"].get<double>();
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

const Json* rate_bucket(const Json& node, const char* unit) {
    if (!node.contains(unit) || !node[unit].is_object()) return nullptr;
    const Json& r = node[unit];
    if (r.contains("minute") && r["minute"].is_object()) return &r["minute"];
    return &r;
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

struct BudgetWindow {
    const char* name;
    const char* text;
    std::int64_t ms;
};
constexpr BudgetWindow kWindows[] = {{"hourly", "rolling hour", 3600LL * 1000},
                                     {"daily", "rolling 24 hours", 86400LL * 1000},
                                     {"monthly", "rolling 30 days", 30LL * 86400 * 1000}};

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
        return blocked(BlockKind::StoreUnavailable, "Vexa could not read its kill switches and limits from the local store; the request was blocked.");
    if (master.get<bool>())
        return blocked(BlockKind::KillSwitch, "Vexa kill switch is active: all proxied provider traffic is blocked.");
    if (flag_on(settings, "provider_killswitches", t.provider))
        return blocked(BlockKind::KillSwitch, "Vexa kill switch for provider " + t.provider + " is active: its proxied traffic is blocked.");
    if (model_switch_on(settings, t, prices_))
        return blocked(BlockKind::KillSwitch, "Vexa kill switch for model " + t.model + " is active: its proxied traffic is blocked.");
    if (flag_on(settings, "project_killswitches", t.project))
        return blocked(BlockKind::KillSwitch, "Vexa kill switch for project " + t.project + " is active: its proxied traffic is blocked.");

    const Json empty = Json::object();
    const Json& policy = settings.contains("enforced_limits_v1") ? settings["enforced_limits_v1"] : empty;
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
                if (!estimate.cost_micros)
                    return blocked(BlockKind::Unpriced, "Vexa has no price for model " + t.model + ", so the enforced " + w.name +
                                                            " budget of the " + s.label + " scope cannot be kept; the request was blocked.");
                auto sums = window_sums(tx, AppMode::Live, now_ms - w.ms, s.filter);
                if (!sums) return blocked(BlockKind::StoreUnavailable, "Vexa could not read its spend from the local store; the request was blocked.");
                auto limit_micros = static_cast<std::int64_t>(std::llround(*limit * 1e6));
                std::int64_t committed = sums->cost_micros + reserved_cost;
                if (committed + *estimate.cost_micros > limit_micros) {
                    // A budget's window rolls slowly; the caller should not retry on its own.
                    d.retry.never = true;
                    return blocked(BlockKind::Limit, "Vexa enforced limit reached: the " + s.label + " " + w.name + " budget of " +
                                                         dollars(limit_micros) + " (" + w.text + ") would be exceeded by this request; " +
                                                         dollars(committed) + " is already spent or in flight.");
                }
            }
        }
        auto rpm = enabled_limit(rate_bucket(*s.node, "rpm"));
        auto tpm = enabled_limit(rate_bucket(*s.node, "tpm"));
        if (rpm || tpm) {
            auto sums = window_sums(tx, AppMode::Live, now_ms - 60000, s.filter);
            if (!sums) return blocked(BlockKind::StoreUnavailable, "Vexa could not read its request counts from the local store; the request was blocked.");
            if (rpm && static_cast<double>(sums->requests + reserved_requests + 1) > *rpm) {
                rate_room(RateUnit::Requests, sums->requests + reserved_requests + 1 - static_cast<std::int64_t>(std::floor(*rpm)));
                return blocked(BlockKind::Limit, "Vexa enforced limit reached: the " + s.label + " scope allows " +
                                                     std::to_string(static_cast<std::int64_t>(*rpm)) + " requests per minute.");
            }
            if (tpm && static_cast<double>(sums->tokens + reserved_tokens + estimate.tokens) > *tpm) {
                // A request larger than the whole rate never fits.
                if (static_cast<double>(estimate.tokens) > *tpm) d.retry.never = true;
                else rate_room(RateUnit::Tokens, sums->tokens + reserved_tokens + estimate.tokens - static_cast<std::int64_t>(std::floor(*tpm)));
                return blocked(BlockKind::Limit, "Vexa enforced limit reached: the " + s.label + " scope allows " +
                                                     std::to_string(static_cast<std::int64_t>(*tpm)) + " tokens per minute.");
            }
        }
    }
    return d;
}

AdmissionControl::Decision AdmissionControl::admit(const AdmissionTarget& target, const RequestEstimate& estimate) {
    std::lock_guard lock(mu_);
    std::int64_t now = wall_ms();
    auto decided = db_.read([&](Tx& tx) -> Result<Decision> {
        VEXA_ASSIGN_OR_RETURN(Json settings, load_stored_settings(tx, AppMode::Live, UnreadableValue::Fail));
        return check_locked(tx, settings, target, estimate, now);
    });
    if (!decided) {
        Decision d;
        d.block = BlockKind::StoreUnavailable;
        d.message = "Vexa could not read its kill switches and limits from the local store; the request was blocked.";
        return d;
    }
    Decision d = std::move(*decided);
    if (d.block != BlockKind::None) return d;
    std::uint64_t id = next_id_++;
    reserved_.push_back(Reservation{id, target, estimate, now});
    d.admission = std::make_unique<Admission>(*this, id);
    return d;
}

Result<void> AdmissionControl::record(std::unique_ptr<Admission> admission, const RequestRow& row) {
    auto stored = db_.write([&](Tx& tx) { return insert_request_row(tx, row); });
    admission.reset();  // the row is visible now (or lost); drop the hold
    return stored;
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
