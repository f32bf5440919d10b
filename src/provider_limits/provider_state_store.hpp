// The provider settings the pages keep per app mode, stored whole by the
// shell. Loads take no lock and fold any mode text onto a mode; a save runs
// alone under one process-wide writer lock, reconciles the page's base
// revision with the stored limits, has the local backend validate every real
// change of limits, and replaces the file atomically. No event follows a save.
//
//   auto loaded = load_provider_state_with_revision(dir, "live");
//   ... page edits loaded->state ...
//   auto revision = save_provider_state(dir, "live", edited, loaded->policy_revision, target);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "provider_limits/limit_subset.hpp"
#include "provider_limits/limits_validation.hpp"
#include "support/result.hpp"

namespace vexa::provider_limits {

inline constexpr std::string_view kWriterLockUnavailable = "Provider settings writer lock is unavailable";
inline constexpr std::string_view kInvalidSaveMode = "Invalid provider settings mode";
inline constexpr std::string_view kLimitsConflict =
    "Limits changed in another Vexa window. Nothing was saved natively; reopen this window to review the current "
    "limits.";
inline constexpr std::string_view kValidationUrlUnavailable = "Backend validation URL is unavailable";
inline constexpr std::string_view kValidationNeedsLocalBackend = "Limits validation requires the local backend";

struct ProviderStateWithRevision {
    std::string policy_revision;  // of JSON null when nothing is stored
    Json state;                   // null when nothing is stored
};

// {"policy_revision": ..., "state": ...}
Json to_json(const ProviderStateWithRevision& loaded);

// What a save needs to reach the backend; read only when the limits changed.
struct ValidationTarget {
    std::optional<std::string> api_base;                              // as read from the shared API base state
    std::string api_base_error = "Desktop API base is unavailable.";  // answered when api_base is absent
    std::string local_token;
    // Asked after connecting and before the token is sent: is the backend
    // this shell started still the one listening on `port`? Empty: no.
    std::function<bool(std::uint16_t port)> backend_still_running;
    ValidationTimeouts timeouts;
};

// The stored state of the mode, or null when its file is absent.
Result<Json> load_provider_state(const std::string& data_dir, std::string_view mode_text);

Result<ProviderStateWithRevision> load_provider_state_with_revision(const std::string& data_dir,
                                                                    std::string_view mode_text);

// `mode` must be exactly "live", "sandbox" or "showcase". Answers the
// revision of `state` as sent (after a merge, that is the page's base
// revision, not the revision of what was written), or the error text.
Result<std::string> save_provider_state(const std::string& data_dir, std::string_view mode, const Json& state,
                                        const std::optional<std::string>& base_revision,
                                        const ValidationTarget& target);

}  // namespace vexa::provider_limits
