// Checks of limit documents before they are stored or accepted:
//  - the enforced policy (settings key enforced_limits_v1): a tree of scopes
//    (global, providers, models, projects and their allowed nesting) whose
//    buckets are {enabled, limit, warning};
//  - the limit subset of a provider state that the shell asks us to accept
//    (limitProfiles, limits, unlimitedFlags, projects).
// The rules are the pages' own: value rules per bucket, then for each active
// bucket its unknown ancestors, model aliases sharing one scope, models
// without provider membership, and enabled parents whose ceiling is lower
// (a child may not promise more than an enclosing scope allows). A change is
// refused only for problems in what it touched (a changed bucket, or a
// changed blocker of it), so an old stored flaw never blocks unrelated edits.
// Each problem is reported as a JSON record {path, code, message, ...}.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexa::service {

using Violations = std::vector<nlohmann::json>;

// Every bucket-level problem of a policy document, in bucket order.
Violations policy_violations(const nlohmann::json& policy);

// The problems a change from `before` to `after` brings: the bucket-level
// ones that concern a changed bucket, and the shape problems of what was
// written. Either document may be absent (null).
Violations policy_change_violations(const nlohmann::json& before, const nlohmann::json& after);

// The same for a provider state's limit subset: its canonical policy
// (limitProfiles) and the older per-scope fields beside it.
Violations provider_limits_violations(const nlohmann::json& before, const nlohmann::json& next);

nlohmann::json violation(const nlohmann::json& path, const std::string& code, const std::string& message);

// 16 lower-case hex digits naming the policy's canonical text (keys sorted,
// compact); equal policies have equal revisions.
std::string policy_revision(const nlohmann::json& policy);

}  // namespace vexa::service
