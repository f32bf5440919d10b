// The cockpit's placement against the live monitors, and its pin: the stored
// position is used while the window would still be visible on some monitor,
// otherwise the cockpit goes back to the top-right corner of the primary
// monitor. The HALO and Ghost get the same visibility test, so none of the
// three can reopen somewhere unreachable. Monitors are asked through the
// "main" window (the "cockpit" window when there is none for the list).
#pragma once

#include <optional>

#include "platform/window.hpp"
#include "prefs/records.hpp"
#include "shell/surface_context.hpp"

namespace vexa::shell {

// The primary monitor through the "main" window; none when there is no main
// window, no primary monitor, or the query fails.
std::optional<platform::Monitor> primary_monitor(SurfaceContext& ctx);

std::optional<prefs::CockpitPosition> default_cockpit_position(SurfaceContext& ctx, double width);

// True when no window can list the monitors.
bool is_position_visible(SurfaceContext& ctx, std::int32_t x, std::int32_t y, double width, double height);

// The creation position of the cockpit; logs the off-screen line when the
// stored one is rejected. The file is left as it is.
std::optional<prefs::CockpitPosition> resolve_cockpit_position(SurfaceContext& ctx, const prefs::CockpitPrefs& prefs);

// A stored HALO or Ghost position while it is visible for a window of the
// given size; none otherwise (the caller then uses the default corner).
std::optional<prefs::CockpitPosition> visible_stored_position(SurfaceContext& ctx,
                                                              const std::optional<prefs::CockpitPosition>& stored,
                                                              platform::LogicalSize size);

// Moves the cockpit back to its default corner when it is visible on no monitor.
Result<void> ensure_cockpit_on_screen(SurfaceContext& ctx, platform::WindowRef& cockpit);

// Always on top as pinned, then the fixed 760 x 430 size.
Result<void> apply_cockpit_pinned(platform::WindowRef& cockpit, bool pinned);

}  // namespace vexa::shell
