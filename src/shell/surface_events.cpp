/*
 * Gives each surface the function that answers its window events, chosen once by
 * window_event_handler. Moves and HALO resizes turn physical pixels into logical units before they
 * reach the preference files, so a stored place survives a change of scale. Close requests are
 * either turned into a hide, left to run, or lead to the exit of the app. The handlers hold the
 * context by reference, so it must outlive them.
 */
#include "shell/surface_events.hpp"

#include "app_state/launcher_log_sink.hpp"
#include "platform/app.hpp"
#include "prefs/pref_files.hpp"
#include "shell/shell_state.hpp"
#include "shell/surface_geometry.hpp"

namespace vexa::shell {

namespace {

using platform::WindowEvent;
using platform::WindowEventKind;
using platform::WindowRef;

// Without prevent_close the close would go on and destroy the window instead of keeping it for the
// next open.
void hide_instead_of_close(WindowRef& window, WindowEvent& event) {
    event.prevent_close();
    (void)window.hide();
}

// The store_* helpers replace a record that cannot be loaded by its default.
void save_moved(SurfaceContext& ctx, Surface surface, WindowRef& window, const WindowEvent& event) {
    // An unreadable scale counts as 1: x = 300 is stored as 200 at scale 1.5, but as 300 when the
    // scale is unknown.
    const auto scale = window.scale_factor();
    const auto position = rounded_logical_position(event.position, scale ? *scale : 1.0);
    const auto data_dir = ctx.app_data_dir();
    if (!data_dir) return;
    switch (surface) {
        case Surface::Cockpit: (void)prefs::store_cockpit_position(*data_dir, position); break;
        case Surface::Halo: (void)prefs::store_halo_position(*data_dir, position); break;
        case Surface::Ghost: (void)prefs::store_ghost_position(*data_dir, position); break;
        default: break;
    }
}

// Unlike a move, a resize is dropped when the scale is unknown. The size is stored unrounded and
// unclamped; halo_size_for applies the limits.
void save_halo_resized(SurfaceContext& ctx, WindowRef& window, const WindowEvent& event) {
    const auto scale = window.scale_factor();
    if (!scale) return;
    const auto data_dir = ctx.app_data_dir();
    if (!data_dir) return;
    (void)prefs::store_halo_size(*data_dir, prefs::HaloSize{event.size.width / *scale, event.size.height / *scale});
}

void on_main_close(SurfaceContext& ctx, WindowEvent& event) {
    // Read at every close, so a changed setting counts without a new handler.
    if (background_monitoring_state().enabled()) {
        event.prevent_close();
        if (auto main = ctx.the_app().window("main")) (void)main->hide();
        app_state::launcher_log(
            "Main window hidden to tray. Background monitoring keeps local alerts running until Quit.");
        return;
    }
    app_state::launcher_log("Main window closed with background monitoring off. Exiting app.");
    ctx.the_app().request_exit(0);
}

}  // namespace

platform::WindowEventHandler window_event_handler(SurfaceContext& ctx, Surface surface) {
    switch (surface) {
        case Surface::MiniCockpit: return {};
        case Surface::Main:
            return [&ctx](WindowRef&, WindowEvent& event) {
                if (event.kind == WindowEventKind::CloseRequested) on_main_close(ctx, event);
            };
        case Surface::Assistant:
            return [](WindowRef& window, WindowEvent& event) {
                if (event.kind == WindowEventKind::CloseRequested) hide_instead_of_close(window, event);
            };
        case Surface::Cockpit:
        case Surface::Halo:
        case Surface::Ghost:
            // The surface is captured by value because the parameter is gone once the factory
            // returns.
            return [&ctx, surface](WindowRef& window, WindowEvent& event) {
                switch (event.kind) {
                    case WindowEventKind::Moved: save_moved(ctx, surface, window, event); break;
                    case WindowEventKind::Resized:
                        if (surface == Surface::Halo) save_halo_resized(ctx, window, event);
                        break;
                    case WindowEventKind::CloseRequested: hide_instead_of_close(window, event); break;
                    default: break;
                }
            };
    }
    return {};
}

}  // namespace vexa::shell
