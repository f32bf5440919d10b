// What the page commands need of the provider-limits store: per-mode loads
// and the revision-checked save. An adapter over the store's functions
// supplies the data folder and what a save needs to reach the backend.
// Header only, so the implementer does not depend on the command table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::commands {

class ProviderStateStore {
public:
    virtual ~ProviderStateStore() = default;

    // Any mode text (normalised by the store). The stored state, or null
    // when nothing is stored for the mode.
    virtual Result<nlohmann::json> load_provider_state(std::string_view mode) = 0;
    // {"policy_revision": <16 hex digits>, "state": <stored state or null>}.
    virtual Result<nlohmann::json> load_provider_state_with_revision(std::string_view mode) = 0;
    // Answers the policy revision text the page keeps for its next save.
    virtual Result<std::string> save_provider_state(std::string_view mode, const nlohmann::json& state,
                                                    const std::optional<std::string>& base_policy_revision) = 0;
};

}  // namespace vexa::commands
