/*
 * Weighs three revisions, stored, incoming and the page's base, to sort a save into one of the
 * outcomes. Unchanged limits are tested first, so a missing base revision matters only when the
 * limits differ. The decision is only returned; nothing is written here.
 */
#include "provider_limits/reconcile.hpp"

#include "provider_limits/canonical_json.hpp"
#include "provider_limits/policy_revision.hpp"

namespace vexa::provider_limits {

bool same_limits(const Json& a, const Json& b) {
    return canonical_text(canonical_json(limit_subset(a))) == canonical_text(canonical_json(limit_subset(b)));
}

ReconcileOutcome reconcile_provider_state(const Json& stored, const Json& incoming,
                                          const std::optional<std::string>& base_revision) {
    const std::string stored_revision = limits_revision(stored);
    const std::string incoming_revision = limits_revision(incoming);
    if (stored_revision == incoming_revision && same_limits(stored, incoming)) {
        return {ReconcileKind::WriteWithoutValidation, incoming};
    }
    if (!base_revision) return {ReconcileKind::Conflict, {}};
    if (*base_revision == stored_revision) return {ReconcileKind::ValidateIncoming, {}};
    // The page kept its limits while the stored ones moved on: with base A, incoming A and stored
    // B, the copy takes B and keeps the page's other settings.
    if (*base_revision == incoming_revision && incoming.is_object()) {
        Json merged = incoming;
        merge_state_limits(merged, stored);
        // A merge that fails to reproduce the stored limits falls through to Conflict.
        if (same_limits(merged, stored)) return {ReconcileKind::WriteWithoutValidation, std::move(merged)};
    }
    return {ReconcileKind::Conflict, {}};
}

}  // namespace vexa::provider_limits
