// The pixel arithmetic of the surfaces, free of any window: logical units and
// their rounding, the visibility test against a monitor list, the default
// corners and centred places, and the clamps of the resize commands. The
// framework reports physical pixels; the shell stores and sets logical ones
// (physical / scale factor), positions always rounded.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/types.hpp"
#include "prefs/records.hpp"

namespace vexa::shell {

// Nearest integer, halves away from zero, saturated to 32 bits; NaN gives 0.
std::int32_t round_logical(double value);
// Physical coordinate / scale, rounded as above.
std::int32_t rounded_logical_coordinate(double physical, double scale);
prefs::CockpitPosition rounded_logical_position(platform::PhysicalPosition physical, double scale);

// A window overlapping a monitor by more than this on each axis counts as on it.
inline constexpr int kVisibleOverlap = 40;
// True when the logical rectangle overlaps some monitor enough; false for an
// empty list.
bool is_visible_on_monitors(std::span<const platform::Monitor> monitors, std::int32_t x, std::int32_t y, double width,
                            double height);

inline constexpr double kCockpitWidth = 760;
inline constexpr double kCockpitHeight = 430;
inline constexpr double kEdgeGap = 24;

// Top-right corner of the monitor for a window `width` wide.
prefs::CockpitPosition default_cockpit_position_on(const platform::Monitor& monitor, double width);
// Centred horizontally, 24 below the monitor's top.
prefs::CockpitPosition top_centre_position_on(const platform::Monitor& monitor, double width);

// The monitor's whole rectangle in logical units (unrounded).
struct LogicalMonitorFrame {
    double left = 0, top = 0, width = 0;
};
LogicalMonitorFrame logical_frame(const platform::Monitor& monitor);

// Creation places of the surfaces placed on the primary monitor; the fallback
// applies when no primary monitor is known.
platform::LogicalPosition mini_cockpit_place(const std::optional<platform::Monitor>& primary);
platform::LogicalPosition halo_default_place(const std::optional<platform::Monitor>& primary);
platform::LogicalPosition ghost_default_place(const std::optional<platform::Monitor>& primary);
platform::LogicalPosition assistant_place(const std::optional<platform::Monitor>& primary);

// The HALO's creation size: the stored size clamped to 100..400 per side, or 240 x 240.
platform::LogicalSize halo_size_for(const std::optional<prefs::HaloSize>& stored);

// The clamps of the three resize commands.
struct CockpitResize {
    double width = 0, height = 0;
    bool top_centre = false;
};
CockpitResize cockpit_resize_for(std::optional<double> width, double height,
                                 const std::optional<std::string>& placement);
platform::LogicalSize mini_cockpit_size_for(double width);
platform::LogicalSize assistant_size_for(double height);

}  // namespace vexa::shell
