// The part of a provider state that concerns spending and rate limits. Pages
// own the whole state; only these members take part in revisions, in the
// backend's validation and in the merge that carries stored limits into a
// state a page sends. Everything here is pure: new values out, nothing fails.
#pragma once

#include <nlohmann/json.hpp>

namespace vexa::provider_limits {

using Json = nlohmann::json;

// The limit members of a whole state: limitProfiles, limits, unlimitedFlags
// (any value) and projects (an object, each entry reduced to its node). A
// state that is not an object has the empty subset.
Json limit_subset(const Json& state);

// The limit members of one project or provider entry; providers nest to any
// depth. An entry that is not an object is the empty node.
Json node_limit_subset(const Json& node);

// Same keys as `children` (a projects or providers object), each value
// reduced with node_limit_subset.
Json collect_node_limit_subsets(const Json& children);

// Makes the limit members of `target` (an object) equal to those of `stored`,
// leaving every other member of the target as it was.
void merge_node_limits(Json& target, const Json& stored);
void merge_state_limits(Json& target, const Json& stored);

}  // namespace vexa::provider_limits
