// The per-user folder that holds the launcher log, the preference files and
// the backend's database: $XDG_DATA_HOME/<identifier>, or
// ~/.local/share/<identifier> when XDG_DATA_HOME is unset or not absolute.
// Callers on any thread ask for it each time they need it; asking creates it
// (0700, with missing parents) and leaves an existing folder untouched.
#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vexa::shell {

// Names the folder without touching the file system.
Result<std::string> app_data_dir_path(std::string_view identifier);

// Names the folder and creates whatever of it is missing.
Result<std::string> ensure_app_data_dir(std::string_view identifier);

}  // namespace vexa::shell
