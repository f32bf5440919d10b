/*
 * Carries out page resize requests by looking up the window, clamping through the geometry
 * functions and setting the result. The window is looked up on each call, so nothing is held
 * between requests.
 */
#include "shell/surface_resize.hpp"

#include "platform/app.hpp"
#include "shell/surface_geometry.hpp"
#include "shell/surface_placement.hpp"

namespace vexa::shell {

Result<void> resize_cockpit(SurfaceContext& ctx, std::optional<double> width, double height,
                            const std::optional<std::string>& placement) {
    const CockpitResize r = cockpit_resize_for(width, height, placement);
    auto cockpit = ctx.the_app().window("cockpit");
    if (!cockpit) return ok();
    VEXA_TRY(cockpit->set_size(platform::LogicalSize{r.width, r.height}));
    // Any other placement changes the size and leaves the position alone.
    if (!r.top_centre) return ok();
    const auto monitor = primary_monitor(ctx);
    if (!monitor) return ok();
    // Centres with the clamped width: a request for 2000 becomes 1040, so x is 440 on a 1920 wide
    // monitor at 0.
    const auto p = top_centre_position_on(*monitor, r.width);
    return cockpit->set_position(platform::LogicalPosition{static_cast<double>(p.x), static_cast<double>(p.y)});
}

Result<void> resize_mini_cockpit(SurfaceContext& ctx, double width) {
    auto mini = ctx.the_app().window("cockpit-mini");
    if (!mini) return ok();
    return mini->set_size(mini_cockpit_size_for(width));
}

Result<void> resize_assistant(SurfaceContext& ctx, double height) {
    auto assistant = ctx.the_app().window("assistant");
    if (!assistant) return ok();
    return assistant->set_size(assistant_size_for(height));
}

}  // namespace vexa::shell
