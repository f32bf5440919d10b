// Which providers serve a model label, for deciding which provider limits
// constrain a model limit when a policy is checked. Labels arrive as catalog
// ids, display names and API identifiers in several spellings, so they are
// compared after one normalisation, and spellings that normalise alike pool
// their providers. The rows are the pages' own data file
// (web/main/limits/policy/membership-data.json, embedded at build time) and the
// normalisation is held equal to the pages' by a shared case table, so a
// policy they accept is one the service accepts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::service {

struct MembershipRow {
    std::vector<std::string> providers;
    std::vector<std::string> labels;
};

// The data file's text, embedded at build time.
std::string_view embedded_membership_json();

const std::vector<MembershipRow>& membership_rows();

std::string normalize_policy_model(std::string_view label);

// The sorted provider keys serving the label; empty when unknown.
const std::vector<std::string>& model_providers(std::string_view label);

}  // namespace vexa::service
