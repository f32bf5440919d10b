/*
 * Reads, caches and writes the settings record of each app mode. Reads go through kept(), which
 * holds the parsed documents with the store stamp they were read at and loads them again once the
 * stamp differs; record_in adds the derived keys. apply merges a parsed patch over the current
 * record, checks limits, revision, PIN and registered rules, then seals and stores the result in
 * one write transaction. write_mu_ spans that whole sequence and reset, while kept_mu_ guards only
 * the cache. Where both are needed, write_mu_ is taken first.
 */
#include "settings/settings_service.hpp"

#include <algorithm>
#include <cmath>

#include "core/log.hpp"
#include "crypto/secret_box.hpp"
#include "limits/flight_rules.hpp"
#include "limits/policy_check.hpp"
#include "security/pin_guard.hpp"
#include "security/pin_reply.hpp"
#include "settings/settings_record.hpp"
#include "storage/kv.hpp"
#include "storage/provider_keys.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

constexpr const char* kSpace = "settings";
using Ptr = Json::json_pointer;

// Addresses policy["global"]["budget"]["monthly"], the bucket that the three legacy fields stand
// for.
const Ptr kGlobalMonthly("/global/budget/monthly");

// stored must contain enforced_limits_v1, which holds for records built over the defaults.
Json derived_keys(const Json& stored, bool pin_set, const std::map<std::string, std::string>& active,
                  const std::vector<MaskedKey>& project_keys) {
    Json out = stored;
    out["limits_revision"] = policy_revision(stored["enforced_limits_v1"]);
    out["kill_switch_pin_set"] = pin_set;
    // The provider's key is its active credential in the mode's store.
    Json masked = Json::object(), project_masked = Json::object();
    for (const auto& [provider, mask] : active) masked[provider] = mask;
    // Rows with no project are left out, since the provider's own mask comes from active.
    for (const auto& k : project_keys)
        if (!k.project.empty()) project_masked[k.project][k.provider] = k.masked;
    out["api_keys_masked"] = masked;
    out["project_api_keys_masked"] = project_masked;
    return out;
}

// Whole and fractional forms compare equal, so 50 matches 50.0. Anything that is not a number is
// unequal, even to itself, so a null or text amount counts as a mismatch.
bool same_number(const Json& a, const Json& b) {
    return a.is_number() && b.is_number() && a.get<double>() == b.get<double>();
}

// policy is to be used only when violations is empty.
struct LimitsOutcome {
    Json policy;
    Violations violations;
    bool mismatch = false;
};

// The policy a write leads to, with the legacy global fields folded into
// (or checked against) its global monthly bucket.
LimitsOutcome fold_limits(const Json& current, const Json& values) {
    LimitsOutcome o;
    const Json& before = current["enforced_limits_v1"];
    // A policy in the write replaces the stored one whole; otherwise the stored one is the
    // starting point for the legacy fields.
    o.policy = values.contains("enforced_limits_v1") ? values["enforced_limits_v1"] : before;
    struct Legacy {
        const char* key;
        const char* member;
    };
    const Legacy legacy[] = {
        {"budget_limit", "limit"}, {"warning_limit", "warning"}, {"budget_enforcement_enabled", "enabled"}};
    bool any_legacy = false;
    for (const auto& l : legacy) any_legacy = any_legacy || values.contains(l.key);

    // When the write brings its own monthly bucket, legacy fields are only compared with it: a
    // bucket limit of 100 beside a budget_limit of 80 is refused, beside 100 it passes. A policy
    // without that bucket goes to the branch below, where the legacy fields fill it in.
    if (values.contains("enforced_limits_v1") && o.policy.contains(kGlobalMonthly) &&
        o.policy.at(kGlobalMonthly).is_object()) {
        const Json& gm = o.policy.at(kGlobalMonthly);
        for (const auto& l : legacy) {
            if (!values.contains(l.key)) continue;
            const Json& v = values[l.key];
            // A member missing from the bucket counts as different.
            bool equal = gm.contains(l.member) && (v.is_boolean() ? gm[l.member] == v : same_number(gm[l.member], v));
            if (!equal) o.mismatch = true;
        }
        if (o.mismatch) {
            o.violations.push_back(violation(Json::array(), "legacy_mismatch",
                                             "Legacy global fields must match the canonical monthly policy."));
            // The policy checks are skipped, so the mismatch is the only violation reported.
            return o;
        }
    } else if (any_legacy && o.policy.is_object()) {
        // Without a bucket, the current legacy values seed one. A write of budget_limit 50 alone
        // then keeps the current warning and enabled values.
        Json gm = (o.policy.contains(kGlobalMonthly) && o.policy.at(kGlobalMonthly).is_object())
                      ? o.policy.at(kGlobalMonthly)
                      : Json{{"enabled", current["budget_enforcement_enabled"]},
                             {"limit", current["budget_limit"]},
                             {"warning", current["warning_limit"]}};
        for (const auto& l : legacy)
            if (values.contains(l.key)) gm[l.member] = values[l.key];
        try {
            // Writing through the pointer creates missing levels, so an empty policy gains global
            // and budget on the way. It throws when one of them is a plain value.
            o.policy[kGlobalMonthly] = gm;
        } catch (const Json::exception&) {
            // global or its budget is not an object: the shape check below reports it.
        }
    }
    // Both sets of rules see the old and new policy, and their findings share one list. apply
    // takes its message from the first entry, so these come before the flight rules.
    o.violations = policy_change_violations(before, o.policy);
    for (Json& v : flight_rules_violations(before, o.policy)) o.violations.push_back(std::move(v));
    return o;
}

// The reverse of the folding: after a policy with a monthly limit of 75 is accepted, budget_limit
// reads 75 too. Members of the wrong type are not copied, and without a bucket the legacy fields
// stay as they are.
void mirror_legacy_fields(Json& record) {
    const Json& policy = record["enforced_limits_v1"];
    if (!policy.contains(kGlobalMonthly) || !policy.at(kGlobalMonthly).is_object()) return;
    const Json& gm = policy.at(kGlobalMonthly);
    if (gm.contains("limit") && gm["limit"].is_number()) record["budget_limit"] = gm["limit"];
    if (gm.contains("warning") && gm["warning"].is_number()) record["warning_limit"] = gm["warning"];
    if (gm.contains("enabled") && gm["enabled"].is_boolean()) record["budget_enforcement_enabled"] = gm["enabled"];
}

// A name listed in unreadable still has its default in record, so callers must look at both.
struct StoredKeys {
    Json record;
    std::vector<std::string> unreadable;  // keys whose stored value did not parse
};

StoredKeys read_stored_keys(const std::vector<std::pair<std::string, std::string>>& rows) {
    StoredKeys out{settings_defaults(), {}};
    for (const auto& [name, text] : rows) {
        if (!out.record.contains(name)) continue;  // a key this build no longer keeps
        // With exceptions turned off, bad text yields a discarded value, so one damaged row does
        // not stop the others from loading.
        Json value = Json::parse(text, nullptr, false);
        if (value.is_discarded()) {
            out.unreadable.push_back(name);
            continue;
        }
        out.record[name] = std::move(value);
    }
    return out;
}

const char* const kUnreadable = "a stored setting is unreadable";

}  // namespace

// The caller must hold kept_mu_ and may use the returned pointer only while holding it, because it
// points into the shared cache.
Result<SettingsService::Kept*> SettingsService::kept(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Documents));
    Kept& k = kept_[static_cast<std::size_t>(mode)];
    // stored is null until the first load, so a fresh entry is not mistaken for a current one.
    if (k.stored && k.stamp == stamp) return &k;
    VEXA_ASSIGN_OR_RETURN(auto rows, mode_documents_list(tx, mode, kSpace));
    StoredKeys keys = read_stored_keys(rows);
    // The null at the end drops the cached reply text along with the old record. Readers still
    // holding the earlier stored pointer keep a valid, unchanged object.
    k = Kept{stamp, std::make_shared<const Json>(std::move(keys.record)), std::move(keys.unreadable), nullptr};
    return &k;
}

Result<std::shared_ptr<const Json>> SettingsService::stored(Tx& tx, AppMode mode, UnreadableValue unreadable) {
    std::lock_guard lock(kept_mu_);
    VEXA_ASSIGN_OR_RETURN(Kept * k, kept(tx, mode));
    // With Fail, a single unreadable key fails the whole read; otherwise that key shows its
    // default.
    if (!k->unreadable.empty() && unreadable == UnreadableValue::Fail) return fail(ErrorKind::Other, kUnreadable);
    return k->stored;
}

// Takes kept_mu_ itself, so callers must not hold it. The lock covers only the copy out of the
// cache, not the store reads after it.
Result<Json> SettingsService::record_in(Tx& tx, AppMode mode) {
    std::shared_ptr<const Json> stored_keys;
    std::vector<std::string> unreadable;
    {
        std::lock_guard lock(kept_mu_);
        VEXA_ASSIGN_OR_RETURN(Kept * k, kept(tx, mode));
        stored_keys = k->stored;
        unreadable = k->unreadable;
    }
    VEXA_ASSIGN_OR_RETURN(bool pin_set, master_pin_is_set(tx));
    VEXA_ASSIGN_OR_RETURN(auto active, active_masked(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto keys, list_masked_keys(tx, mode));
    // limits_revision is computed before unreadable values are nulled below. For an unreadable
    // policy it is the revision of the default one, the same value apply compares with.
    Json record = derived_keys(*stored_keys, pin_set, active, keys);
    // A value that cannot be read is not shown as its default: it is unknown.
    for (const auto& name : unreadable) record[name] = nullptr;
    record["unreadable_settings"] = unreadable;
    return record;
}

Result<Json> SettingsService::record(AppMode mode) {
    return db_.read([&](Tx& tx) { return record_in(tx, mode); });
}

// The lock is given up between looking and building because record_in needs it. Two callers may
// therefore build the same text, and the later one is kept.
Result<std::shared_ptr<const std::string>> SettingsService::record_text(AppMode mode) {
    return db_.read([&](Tx& tx) -> Result<std::shared_ptr<const std::string>> {
        {
            std::lock_guard lock(kept_mu_);
            VEXA_ASSIGN_OR_RETURN(Kept * k, kept(tx, mode));
            if (k->text) return k->text;
        }
        VEXA_ASSIGN_OR_RETURN(Json record, record_in(tx, mode));
        auto text = std::make_shared<const std::string>(reply_text(record));
        std::lock_guard lock(kept_mu_);
        // Still the same documents: nothing can write between the two locks
        // while this transaction is open.
        kept_[static_cast<std::size_t>(mode)].text = text;
        return text;
    });
}

// Does not load or build anything. Null means that no text is cached, the stamp has moved or the
// read gave no result, so callers need another way to get the record.
std::shared_ptr<const std::string> SettingsService::kept_record_text(AppMode mode) {
    auto text = db_.read_now([&](Tx& tx) -> Result<std::shared_ptr<const std::string>> {
        VEXA_ASSIGN_OR_RETURN(StoreStamp stamp, tx.stamp(StoreArea::Documents));
        std::lock_guard lock(kept_mu_);
        const Kept& k = kept_[static_cast<std::size_t>(mode)];
        return k.stored && k.stamp == stamp ? k.text : nullptr;
    });
    return text ? *text : nullptr;
}

Result<void> SettingsService::reset(AppMode mode) {
    // Keeps a reset from falling between the read and the write of apply, which would then save
    // values merged from the cleared record.
    std::lock_guard lock(write_mu_);
    return db_.write([&](Tx& tx) { return mode_documents_clear(tx, mode, kSpace); });
}

Reply SettingsService::apply(AppMode mode, const Json& body) {
    auto parsed = parse_settings_patch(body);
    if (!parsed) return reply_error(400, parsed.error().message);
    SettingsPatch patch = std::move(*parsed);

    // Held from reading the current record until the write is done; otherwise two writes could
    // merge over the same record and the later would undo the earlier.
    std::lock_guard lock(write_mu_);
    struct Current {
        std::shared_ptr<const Json> stored;   // over the defaults; an unreadable key keeps its default
        std::vector<std::string> unreadable;  // keys whose stored value no longer parses
        bool pin_set = false;
    };
    // The settings and the PIN state come from one transaction, so they describe the same moment.
    auto current_read = db_.read([&](Tx& tx) -> Result<Current> {
        Current c;
        {
            std::lock_guard kept_lock(kept_mu_);
            VEXA_ASSIGN_OR_RETURN(Kept * k, kept(tx, mode));
            c.stored = k->stored;
            c.unreadable = k->unreadable;
        }
        VEXA_ASSIGN_OR_RETURN(c.pin_set, master_pin_is_set(tx));
        return c;
    });
    if (!current_read) return reply_storage_failure(current_read.error());
    const bool pin_set = current_read->pin_set;
    // current_read owns this object, so the reference stays valid even if the cache entry is
    // replaced meanwhile.
    const Json& current = *current_read->stored;
    const std::vector<std::string>& unreadable_keys = current_read->unreadable;
    auto unreadable = [&](const std::string& key) {
        return std::find(unreadable_keys.begin(), unreadable_keys.end(), key) != unreadable_keys.end();
    };

    Json next = merge_settings(current, patch.values);
    if (patch.touches_limits()) {
        // Gets the patch, not the merged record, because it must know which legacy fields the
        // write names.
        LimitsOutcome limits = fold_limits(current, patch.values);
        if (!limits.violations.empty())
            return reply_error(
                422, {{"message", limits.violations.front()["message"].get<std::string>() + " Nothing saved."},
                      {"violations", limits.violations}});
        // A proposal built on another revision is refused even when it happens
        // to equal what is stored now: its author has not seen the save that
        // moved the revision, and must reload before its limits count as theirs.
        std::string stored_revision = policy_revision(current["enforced_limits_v1"]);
        // The revision is optional, and a write without one skips this test. Policy violations are
        // answered before a conflict.
        if (patch.expected_limits_revision && *patch.expected_limits_revision != stored_revision) {
            auto now = record(mode);
            if (!now) return reply_storage_failure(now.error());
            return reply_error(409, {{"message", "Limits changed since this proposal was built."}, {"current", *now}});
        }
        // The folded policy must be in place before mirroring, which copies from it into the
        // legacy fields.
        next["enforced_limits_v1"] = limits.policy;
        mirror_legacy_fields(next);
    }

    // An unreadable switch reads as its default, false. A write that names it is treated as if the
    // switch were on, so turning it off still needs the PIN.
    bool engaged = current["kill_switch_active"] == true ||
                   (unreadable("kill_switch_active") && patch.values.contains("kill_switch_active"));
    bool releases_kill_switch = mode == AppMode::Live && engaged && next["kill_switch_active"] == false;
    // A PIN that was sent is verified even when the write does not need it, so a wrong one stops
    // any write. With no PIN set, none is asked for.
    if (pin_set && (patch.pin || releases_kill_switch)) {
        if (!patch.pin) return reply_error(403, "Enter the Master PIN to disengage the kill switch.");
        PinCheck check = pins_.verify(*patch.pin);
        if (check.outcome != PinOutcome::Ok) return reply_for_pin_check(check);
    }

    // The checks see the merged value, and only for keys the write names. They run before the
    // transaction, so a refusal stores nothing.
    for (const auto& [key, check] : checks_)
        if (patch.values.contains(key))
            if (auto refusal = check(next[key])) return reply_error(400, *refusal + " Nothing saved.");

    auto written = db_.write([&](Tx& tx) -> Result<Json> {
        // Sealing rewrites next[key] in place, so it must come before the loop below compares and
        // stores the values.
        for (const auto& [key, sealer] : sealers_)
            if (patch.values.contains(key)) VEXA_TRY(sealer(tx, mode, next[key]));
        for (const auto& [key, value] : next.items()) {
            // An unreadable stored value is replaced only by a write that names it.
            bool names_it = patch.values.contains(key) || (key == "enforced_limits_v1" && patch.touches_limits());
            // Equal values are skipped, except when the write names an unreadable key. Writing
            // false to an unreadable kill switch equals the default in current, yet it must be
            // stored to replace the damaged text.
            if (current.contains(key) && current[key] == value && !(unreadable(key) && names_it)) continue;
            // Mirroring can change a legacy field that the write did not name; if its stored value
            // is unreadable, it is left alone.
            if (unreadable(key) && !names_it) continue;
            VEXA_TRY(mode_document_put(tx, mode, kSpace, key, value.dump()));
        }
        // A provider's key is its default credential in the mode's store.
        for (const auto& [provider, key] : patch.api_keys) {
            if (key.empty()) VEXA_TRY(remove_default_api_key(tx, mode, provider));
            else VEXA_TRY(put_default_api_key(tx, secrets_, mode, provider, key));
        }
        for (const auto& [where, key] : patch.project_api_keys) {
            if (key.empty()) VEXA_TRY(delete_provider_key(tx, mode, where.first, where.second));
            else VEXA_TRY(store_provider_key(tx, secrets_, mode, where.first, where.second, key));
        }
        // Read inside the same transaction, so the reply shows what this write stored.
        return record_in(tx, mode);
    });
    if (!written) {
        log_line("settings write failed: " + written.error().message);
        return reply_storage_failure(written.error());
    }
    return reply_ok(std::move(*written));
}

}  // namespace vexa::service
