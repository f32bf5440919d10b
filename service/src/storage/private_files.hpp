// The data folder and the database files hold spend, settings and sealed
// keys: only this user may reach them, whatever the umask was or what an
// earlier build left behind. SQLite gives its journal and shared-memory files
// the database file's mode, so a 0600 database keeps them 0600 too.
#pragma once

#include <string>

#include "support/result.hpp"

namespace vexa::service {

// Narrows the folder to 0700 (it must exist and be a folder, not a link).
Result<void> make_folder_private(const std::string& dir);

// Creates the database file 0600 when it is absent, and narrows it and any
// journal files already beside it to 0600.
Result<void> make_database_files_private(const std::string& db_path);

}  // namespace vexa::service
