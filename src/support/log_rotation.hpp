// Keeping the previous run's log: before a log file is started afresh, a
// non-empty one is renamed to its ".prev" sibling, replacing an older one.
#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa {

// "backend.stdout.log" -> "backend.stdout.prev.log"; "notes" -> "notes.prev".
std::string rotated_log_name(std::string_view file_name);

// Renames a non-empty regular file to its rotated name in the same folder,
// replacing an older one. Links, folders, empty or missing files stay as they
// are; every failure is ignored.
void rotate_log_file(const std::string& path);

// Rotates folder/name, then opens it fresh for writing (truncated, 0600,
// close-on-exec).
Result<UniqueFd> open_fresh_log(const std::string& folder, std::string_view name);

}  // namespace vexa
