// How a save meets the stored state: take it, merge the stored limits into
// it, or refuse. Revisions say whose limits a page started from; the
// canonical subsets themselves are compared wherever a save would skip the
// backend, because a 64-bit hash under a fixed key can be made to collide.
#pragma once

#include <optional>
#include <string>

#include "provider_limits/limit_subset.hpp"

namespace vexa::provider_limits {

enum class ReconcileKind {
    ValidateIncoming,        // the page changed the limits it started from
    WriteWithoutValidation,  // `state` keeps the stored limits
    Conflict,                // write nothing
};

struct ReconcileOutcome {
    ReconcileKind kind = ReconcileKind::Conflict;
    Json state;  // what to write, for WriteWithoutValidation
};

// True when the two states carry the same limits (canonical subsets equal).
bool same_limits(const Json& a, const Json& b);

ReconcileOutcome reconcile_provider_state(const Json& stored, const Json& incoming,
                                          const std::optional<std::string>& base_revision);

}  // namespace vexa::provider_limits
