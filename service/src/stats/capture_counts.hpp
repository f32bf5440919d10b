// The stored rows of each provider per capture method, read from the kept
// per-method counts (one row per mode, provider and method) with the
// requests of the polled report buckets added as "polling_admin".
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "core/app_mode.hpp"
#include "stats/telemetry.hpp"
#include "storage/database.hpp"

namespace vexa::service {

Result<std::map<std::string, CaptureCounts>> capture_counts(Tx& tx, AppMode mode);

// Adds `rows` stored rows of a capture method; a method this build does not
// know counts as "legacy_unknown".
void add_method_rows(CaptureCounts& counts, std::string_view method, std::int64_t rows);

}  // namespace vexa::service
