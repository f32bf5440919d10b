// Which providers serve a model label, for deciding which provider limits
// constrain a model limit when a policy is checked. Labels arrive as catalog
// ids, display names and API identifiers in several spellings, so they are
// compared after one normalisation, and spellings that normalise alike pool
// their providers. The pages check limits with the same table and the same
// normalisation, so a policy they accept is one the service accepts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa::service {

struct MembershipRow {
    std::vector<std::string> providers;
    std::vector<std::string> labels;
};

const std::vector<MembershipRow>& membership_rows();

std::string normalize_policy_model(std::string_view label);

// The sorted provider keys serving the label; empty when unknown.
const std::vector<std::string>& model_providers(std::string_view label);

}  // namespace vexa::service
