// How long a caller refused by a per-minute rate has to wait: the window's
// entries (stored rows and requests still in flight) leave it one by one as
// they pass the window's age, and the refused request fits once those gone
// have freed enough requests or tokens.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "metering/request_row.hpp"

namespace vexa::service {

enum class RateUnit { Requests, Tokens };

// Whole seconds from now_ms (at least 1) until entries worth `excess` units
// have left a window of window_ms, or nothing when they never will (the
// entries hold fewer units than that).
std::optional<int> seconds_until_room(std::vector<WindowEntry> entries, RateUnit unit, std::int64_t excess,
                                      std::int64_t now_ms, std::int64_t window_ms);

}  // namespace vexa::service
