/*
 * Converts physical pixels to logical units and computes places and sizes from plain values, with
 * no window call. Stored coordinates and the visibility test pass through round_logical, which
 * keeps them inside 32 bits. Creation places stay unrounded doubles and share place_or, while the
 * resize functions only clamp.
 */
#include "shell/surface_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vexa::shell {

// NaN goes first because every comparison with it is false, so it would slip past both limits to
// the cast.
std::int32_t round_logical(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::round(value);  // halves away from zero
    // Casting a double outside the 32-bit range is undefined, so both limits return before the
    // cast. Infinities end here too.
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

std::int32_t rounded_logical_coordinate(double physical, double scale) { return round_logical(physical / scale); }

prefs::CockpitPosition rounded_logical_position(platform::PhysicalPosition physical, double scale) {
    return {rounded_logical_coordinate(physical.x, scale), rounded_logical_coordinate(physical.y, scale)};
}

// All four comparisons must hold on the same monitor. For a monitor spanning 0 to 1920 and a
// window 760 wide, x = 1879 leaves 41 units showing and passes, while x = 1880 leaves exactly 40
// and fails. On the left, -719 passes and -720 fails.
bool is_visible_on_monitors(std::span<const platform::Monitor> monitors, std::int32_t x, std::int32_t y, double width,
                            double height) {
    // 64-bit sums: a saturated coordinate plus a size must not wrap.
    const std::int64_t w = round_logical(width), h = round_logical(height);
    for (const auto& m : monitors) {
        // Each monitor is divided by its own scale, so monitors of different scales are compared
        // in logical units.
        const double s = m.scale_factor;
        const std::int64_t mx = rounded_logical_coordinate(m.position.x, s);
        const std::int64_t my = rounded_logical_coordinate(m.position.y, s);
        const std::int64_t mw = rounded_logical_coordinate(m.size.width, s);
        const std::int64_t mh = rounded_logical_coordinate(m.size.height, s);
        if (mx + kVisibleOverlap < x + w && x < mx + mw - kVisibleOverlap && my + kVisibleOverlap < y + h &&
            y < my + mh - kVisibleOverlap)
            return true;
    }
    return false;
}

LogicalMonitorFrame logical_frame(const platform::Monitor& monitor) {
    const double s = monitor.scale_factor;
    return {monitor.position.x / s, monitor.position.y / s, monitor.size.width / s};
}

// Rounds once, after the whole sum. A monitor 2880 pixels wide at scale 1.5 is 1920 logical units;
// with its left edge at 0, a 760 wide window gets x = 1920 - 760 - 24 = 1136.
prefs::CockpitPosition default_cockpit_position_on(const platform::Monitor& monitor, double width) {
    const auto f = logical_frame(monitor);
    return {round_logical(f.width + f.left - width - kEdgeGap), round_logical(f.top + kEdgeGap)};
}

prefs::CockpitPosition top_centre_position_on(const platform::Monitor& monitor, double width) {
    const auto f = logical_frame(monitor);
    return {round_logical((f.width - width) * 0.5 + f.left), round_logical(f.top + kEdgeGap)};
}

namespace {

// The fallback is returned as it stands, without the top offset. The x rule is a plain function
// pointer, so the lambdas passed in cannot capture anything.
platform::LogicalPosition place_or(const std::optional<platform::Monitor>& primary, platform::LogicalPosition fallback,
                                   double (*x)(const LogicalMonitorFrame&), double top_offset) {
    if (!primary) return fallback;
    const auto f = logical_frame(*primary);
    return {x(f), f.top + top_offset};
}

}  // namespace

platform::LogicalPosition mini_cockpit_place(const std::optional<platform::Monitor>& primary) {
    return place_or(
        primary, {100, 100}, [](const LogicalMonitorFrame& f) { return f.left + (f.width - 540) / 2; }, 24);
}

platform::LogicalPosition halo_default_place(const std::optional<platform::Monitor>& primary) {
    // The default corner assumes the default size whatever size is stored.
    return place_or(
        primary, {200, 100}, [](const LogicalMonitorFrame& f) { return f.left + f.width - 240 - 24; }, 104);
}

// On a 1920 wide monitor at 0, 0 this gives 1636, 364. A default HALO covers y 104 to 344, so
// Ghost starts 20 units below it.
platform::LogicalPosition ghost_default_place(const std::optional<platform::Monitor>& primary) {
    return place_or(
        primary, {200, 340}, [](const LogicalMonitorFrame& f) { return f.left + f.width - 260 - 24; }, 364);
}

// The 380 must match the fixed width in assistant_size_for, or the window is off centre.
platform::LogicalPosition assistant_place(const std::optional<platform::Monitor>& primary) {
    return place_or(
        primary, {200, 100}, [](const LogicalMonitorFrame& f) { return f.left + (f.width - 380) / 2; }, 84);
}

platform::LogicalSize halo_size_for(const std::optional<prefs::HaloSize>& stored) {
    if (!stored) return {240, 240};
    return {std::clamp(stored->width, 100.0, 400.0), std::clamp(stored->height, 100.0, 400.0)};
}

// Only the exact text "topCenter" lowers the minimum height: a height of 100 stays 100 there and
// becomes 200 otherwise. A missing width gives 760, but a width of 0 is clamped to 320.
CockpitResize cockpit_resize_for(std::optional<double> width, double height,
                                 const std::optional<std::string>& placement) {
    CockpitResize r;
    r.top_centre = placement && *placement == "topCenter";
    r.width = width ? std::clamp(*width, 320.0, 1040.0) : kCockpitWidth;
    r.height = std::clamp(height, r.top_centre ? 56.0 : 200.0, 720.0);
    return r;
}

platform::LogicalSize mini_cockpit_size_for(double width) { return {std::clamp(width, 190.0, 800.0), 56}; }

platform::LogicalSize assistant_size_for(double height) { return {380, std::clamp(height, 220.0, 720.0)}; }

}  // namespace vexa::shell
