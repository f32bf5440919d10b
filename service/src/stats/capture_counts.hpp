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

// Every request the mode captured, counted from the all-time summary rows
// rather than from every request row, and the stamp of the newest (0: none).
struct CaptureTotals {
    std::int64_t captured = 0;
    std::int64_t last_ms = 0;
};
Result<CaptureTotals> capture_totals(Tx& tx, AppMode mode);

}  // namespace vexa::service
