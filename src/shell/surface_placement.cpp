/*
 * Connects the pure geometry to the live windows and monitors. Positions are tested by
 * is_position_visible, and a rejected or missing cockpit position leads to the default corner on
 * the primary monitor. When monitors cannot be read, the functions leave things as they are or
 * return none instead of failing.
 */
#include "shell/surface_placement.hpp"

#include <string>

#include "app_state/launcher_log_sink.hpp"
#include "platform/app.hpp"
#include "shell/surface_geometry.hpp"

namespace vexa::shell {

std::optional<platform::Monitor> primary_monitor(SurfaceContext& ctx) {
    auto main = ctx.the_app().window("main");
    if (!main) return std::nullopt;
    auto primary = main->primary_monitor();
    if (!primary) return std::nullopt;
    return *primary;
}

std::optional<prefs::CockpitPosition> default_cockpit_position(SurfaceContext& ctx, double width) {
    const auto monitor = primary_monitor(ctx);
    if (!monitor) return std::nullopt;
    return default_cockpit_position_on(*monitor, width);
}

bool is_position_visible(SurfaceContext& ctx, std::int32_t x, std::int32_t y, double width, double height) {
    std::optional<std::vector<platform::Monitor>> monitors;
    // The cockpit is asked only when main is missing or its query fails. A successful but empty
    // list ends the search and then counts as not visible.
    for (const char* label : {"main", "cockpit"}) {
        auto window = ctx.the_app().window(label);
        if (!window) continue;
        if (auto listed = window->available_monitors()) {
            monitors = std::move(*listed);
            break;
        }
    }
    // With no list to judge by, a stored position is kept.
    if (!monitors) return true;
    return is_visible_on_monitors(*monitors, x, y, width, height);
}

// The test uses the default 760 x 430 size, not that of a live window. The result can still be
// none when the primary monitor is unknown.
std::optional<prefs::CockpitPosition> resolve_cockpit_position(SurfaceContext& ctx, const prefs::CockpitPrefs& prefs) {
    if (prefs.position) {
        const auto p = *prefs.position;
        if (is_position_visible(ctx, p.x, p.y, kCockpitWidth, kCockpitHeight)) return p;
        app_state::launcher_log("Cockpit position " + std::to_string(p.x) + "x" + std::to_string(p.y) +
                                " was off-screen. Resetting to default.");
    }
    return default_cockpit_position(ctx, kCockpitWidth);
}

std::optional<prefs::CockpitPosition> visible_stored_position(SurfaceContext& ctx,
                                                              const std::optional<prefs::CockpitPosition>& stored,
                                                              platform::LogicalSize size) {
    if (!stored || !is_position_visible(ctx, stored->x, stored->y, size.width, size.height)) return std::nullopt;
    return stored;
}

Result<void> ensure_cockpit_on_screen(SurfaceContext& ctx, platform::WindowRef& cockpit) {
    const auto scale_read = cockpit.scale_factor();
    const double scale = scale_read ? *scale_read : 1.0;
    platform::LogicalSize size{kCockpitWidth, kCockpitHeight};
    // Only the physical outer size is divided; the default is already logical. At scale 1.25 an
    // outer width of 950 becomes 760.
    if (auto outer = cockpit.outer_size()) size = {outer->width / scale, outer->height / scale};
    // An unreadable position is handled like an off-screen one and leads to the default corner.
    if (auto outer = cockpit.outer_position()) {
        const auto p = rounded_logical_position(*outer, scale);
        if (is_position_visible(ctx, p.x, p.y, size.width, size.height)) return ok();
    }
    const auto corner = default_cockpit_position(ctx, size.width);
    // Without a primary monitor the cockpit stays where it is, and that counts as success.
    if (!corner) return ok();
    return cockpit.set_position(
        platform::LogicalPosition{static_cast<double>(corner->x), static_cast<double>(corner->y)});
}

// The size is set for unpinning as well, so a size given earlier by resize_cockpit is lost either
// way.
Result<void> apply_cockpit_pinned(platform::WindowRef& cockpit, bool pinned) {
    VEXA_TRY(cockpit.set_always_on_top(pinned));
    return cockpit.set_size(platform::LogicalSize{kCockpitWidth, kCockpitHeight});
}

}  // namespace vexa::shell
