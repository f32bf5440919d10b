// Checks of limit documents before they are stored or accepted:
//  - the enforced policy (settings key enforced_limits_v1): a tree of scopes
//    (global, providers, models, projects and their allowed nesting) whose
//    buckets are {enabled, limit, warning};
//  - the limit subset of a provider state that the shell asks us to accept
//    (limitProfiles, limits, unlimitedFlags, projects).
// Each problem is a violation {path, code, message}; a change is refused only
// for problems in what it changed, so an old stored flaw never blocks
// unrelated edits.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexa::service {

struct Violation {
    nlohmann::json::json_pointer where;  // the value at fault, inside the checked document
    nlohmann::json path;                 // scope path, e.g. ["projects", "alpha"]
    std::string code;
    std::string message;
};

std::vector<Violation> policy_violations(const nlohmann::json& policy);
std::vector<Violation> provider_limits_violations(const nlohmann::json& subset);

// The violations of `after` whose value differs from the same place in `before`.
std::vector<Violation> changed_only(const nlohmann::json& before, const nlohmann::json& after,
                                    std::vector<Violation> violations);

nlohmann::json violations_json(const std::vector<Violation>& violations);

// 16 lower-case hex digits naming the policy's canonical text (keys sorted,
// compact); equal policies have equal revisions.
std::string policy_revision(const nlohmann::json& policy);

}  // namespace vexa::service
