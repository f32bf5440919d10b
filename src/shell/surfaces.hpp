// Opening, prewarming, hiding and toggling the surfaces. An opener reuses the
// window of its label when it exists (reloading a page that never booted and
// showing it) and builds it otherwise, visible and focused; a prewarm builds
// it hidden. The cockpit-family surfaces re-send the stored display
// preferences whenever they are shown; the assistant and the main window do
// not. All of it runs on the UI thread.
#pragma once

#include <optional>
#include <string>

#include "platform/window.hpp"
#include "shell/surface_catalogue.hpp"
#include "shell/surface_context.hpp"

namespace vexa::shell {

// Creates or reuses the main window, restores, shows and focuses it, with its
// launcher-log lines.
Result<void> present_main_window(SurfaceContext& ctx, const std::string& api_base);
// The same with the published API base ("Desktop API base is unavailable." before it).
Result<void> present_main_window_from_state(SurfaceContext& ctx);

// The detached openers (any surface but Main).
Result<void> present_surface(SurfaceContext& ctx, Surface surface);
// Builds the surface hidden unless its window exists; the creation error's text otherwise.
std::optional<std::string> prewarm_surface(SurfaceContext& ctx, Surface surface, const std::string& api_base);

Result<void> hide_surface(SurfaceContext& ctx, Surface surface);
Result<void> toggle_surface(SurfaceContext& ctx, Surface surface);

// Reloads the window's page when it never set the booted flag; errors dropped.
void reload_unbooted_surface(platform::WindowRef& window);

// Clears the stored cockpit position and puts the cockpit at its default corner, shown and focused.
Result<void> reset_cockpit_position(SurfaceContext& ctx);

}  // namespace vexa::shell
