// The replay list: the newest request rows of a mode, newest first, each as
// the activity page shows a captured call. Unknown token counts and costs
// stay null; a request that ended before its usage was complete is marked
// partial, since its cost counts only the usage seen.
#pragma once

#include <cstddef>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

Result<nlohmann::json> replay_entries(Database& db, AppMode mode, std::size_t count);

}  // namespace vexa::service
