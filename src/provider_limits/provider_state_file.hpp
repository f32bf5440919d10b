// One provider-state file per app mode in the application data folder
// (provider_state_live.json, ..._sandbox.json, ..._showcase.json). A file is
// replaced only by renaming a fully written and flushed sibling over it, so a
// reader without any lock sees the old state or the new one whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "provider_limits/limit_subset.hpp"
#include "support/result.hpp"

namespace vexa::provider_limits {

// data_dir + "/provider_state_" + normalize_app_mode(mode) + ".json".
std::string provider_state_path(const std::string& data_dir, std::string_view mode);

// The sibling a write goes through first: the extension "json" replaced by
// "limits-pending" (provider_state_live.limits-pending).
std::string pending_path(const std::string& target_path);

// Nothing when the file's metadata cannot be read (absent or otherwise);
// the read, UTF-8 or parse error otherwise.
Result<std::optional<Json>> read_provider_state_file(const std::string& path);

// Indented by two spaces, members in key order, UTF-8 as is, no final line break.
Result<std::string> written_form(const Json& value);

// Writes the pending sibling (created or truncated), flushes it, renames it
// over the target. The pending file is never removed: after a failure it
// stays beside the target, which keeps its previous content.
Result<void> write_json_atomic(const std::string& target_path, const Json& value);

}  // namespace vexa::provider_limits
