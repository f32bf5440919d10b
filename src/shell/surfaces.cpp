/*
 * Finds surface windows by label, builds the missing ones from the catalogue's options and shows,
 * hides or toggles the rest. Opening a surface takes one of two paths: an existing window goes
 * through show_existing, a missing one through build_detached, which reads stored preferences for
 * its place. Prewarming shares the build path but leaves the window hidden, so a later open or
 * toggle finds it and only has to show it. No window handle is kept here; each call asks the
 * application again.
 */
#include "shell/surfaces.hpp"

#include "app_state/api_base_state.hpp"
#include "app_state/launcher_log_sink.hpp"
#include "platform/app.hpp"
#include "prefs/display_prefs.hpp"
#include "prefs/pref_files.hpp"
#include "shell/surface_events.hpp"
#include "shell/surface_geometry.hpp"
#include "shell/surface_placement.hpp"

namespace vexa::shell {

namespace {

platform::LogicalPosition logical(prefs::CockpitPosition p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

bool rebroadcasts(Surface surface) { return surface != Surface::Assistant && surface != Surface::Main; }

// Gives the stored record, or the fallback when either the data folder or the record cannot be
// had. A preference error therefore never stops a window from being built.
template <class Record>
Record load_or(const std::function<Result<std::string>()>& data_dir, Result<Record> (*load)(const std::string&),
               Record fallback) {
    const auto dir = data_dir();
    if (!dir) return fallback;
    auto loaded = load(*dir);
    return loaded ? std::move(*loaded) : std::move(fallback);
}

// The window as the catalogue builds it, placed on the primary monitor. The
// cockpit's stored pin comes back through `pinned`.
platform::WindowOptions detached_options(SurfaceContext& ctx, Surface surface, const std::string& api_base,
                                         bool& pinned) {
    platform::WindowOptions o = base_window_options(surface);
    // The script carries the API base and the local token, and has to be in the options before the
    // window is created from them.
    o.startup_scripts.push_back(surface_init_script(surface, api_base, ctx.local_token()));
    o.navigation = ctx.navigation;
    switch (surface) {
        case Surface::Cockpit: {
            const auto stored = load_or<prefs::CockpitPrefs>(ctx.app_data_dir, prefs::load_cockpit_prefs_file, {});
            pinned = stored.pinned;
            o.always_on_top = stored.pinned;
            // With no resolved position, the catalogue's own value in the options stands.
            if (auto p = resolve_cockpit_position(ctx, stored)) o.position = logical(*p);
            break;
        }
        case Surface::MiniCockpit: o.position = mini_cockpit_place(primary_monitor(ctx)); break;
        case Surface::Halo: {
            const auto stored =
                load_or<prefs::HaloPrefs>(ctx.app_data_dir, prefs::load_halo_prefs_file, prefs::halo_prefs_default());
            // The size comes first because the visibility check below measures the stored position
            // against it.
            o.inner_size = halo_size_for(stored.size);
            // A stored place is used only if it passes the visibility check for the present
            // monitors; otherwise the default place is worked out from the primary monitor.
            const auto kept = visible_stored_position(ctx, stored.position, o.inner_size);
            o.position = kept ? logical(*kept) : halo_default_place(primary_monitor(ctx));
            break;
        }
        case Surface::Ghost: {
            // A stored Ghost size is kept for the page but never applied.
            const auto stored = load_or<prefs::GhostPrefs>(ctx.app_data_dir, prefs::load_ghost_prefs_file, {});
            const auto kept = visible_stored_position(ctx, stored.position, o.inner_size);
            o.position = kept ? logical(*kept) : ghost_default_place(primary_monitor(ctx));
            break;
        }
        case Surface::Assistant: o.position = assistant_place(primary_monitor(ctx)); break;
        // The main window is built in present_main_window, so it gets no place here.
        case Surface::Main: break;
    }
    return o;
}

// Builds the window, pins the cockpit and registers the handler. The window
// stays built when the pin fails, without a handler.
Result<platform::WindowRef> build_detached(SurfaceContext& ctx, Surface surface, const std::string& api_base,
                                           platform::Visibility visibility) {
    // Overwritten from the stored preferences for the cockpit, and read only for the cockpit.
    bool pinned = true;
    platform::WindowOptions o = detached_options(ctx, surface, api_base, pinned);
    o.visibility = visibility;
    VEXA_ASSIGN_OR_RETURN(platform::WindowRef window, ctx.the_app().create_window(std::move(o)));
    if (surface == Surface::Cockpit) VEXA_TRY(apply_cockpit_pinned(window, pinned));
    // An empty handler means the surface has none to register.
    if (auto handler = window_event_handler(ctx, surface)) VEXA_TRY(window.on_event(std::move(handler)));
    return window;
}

// Brings back a window that already exists, hidden or not. Each step returns on its error, so a
// window that fails to show is neither focused nor followed by a broadcast.
Result<void> show_existing(SurfaceContext& ctx, Surface surface, platform::WindowRef& window) {
    // A prewarmed page may have failed to boot while hidden, so this is asked before the window is
    // shown.
    reload_unbooted_surface(window);
    // The on-screen check reads the window's position, which GTK reports
    // truly only for a mapped window (a hidden one answers the last place it
    // was asked for), so the cockpit is shown first. A window off every
    // monitor is moved before anyone could see it there.
    VEXA_TRY(window.show());
    if (surface == Surface::Cockpit) VEXA_TRY(ensure_cockpit_on_screen(ctx, window));
    VEXA_TRY(window.focus());
    // Comes last, so preferences are sent again only after the window was shown and focused.
    if (rebroadcasts(surface)) rebroadcast_cockpit_prefs(ctx);
    return ok();
}

}  // namespace

void rebroadcast_cockpit_prefs(SurfaceContext& ctx) {
    // The event sink is optional; without one there is nobody to send to, and a missing data
    // folder likewise ends the call quietly.
    if (ctx.events == nullptr) return;
    const auto dir = ctx.app_data_dir();
    if (!dir) return;
    prefs::broadcast_stored_cockpit_prefs(*dir, *ctx.events);
}

Result<void> present_main_window(SurfaceContext& ctx, const std::string& api_base) {
    using app_state::launcher_log;
    auto window = ctx.the_app().window("main");
    // Remembered because the window variable is filled in either case below, and the log line for
    // a minimized window depends on which case it was.
    const bool reused = window.has_value();
    if (reused) {
        launcher_log("Reusing existing main window.");
    } else {
        platform::WindowOptions o = base_window_options(Surface::Main);
        o.startup_scripts.push_back(surface_init_script(Surface::Main, api_base, ctx.local_token()));
        // The main window's own navigation rules win when set; otherwise it shares those of the
        // detached surfaces.
        o.navigation = ctx.main_navigation ? ctx.main_navigation : ctx.navigation;
        o.downloads = ctx.main_downloads;
        o.print = ctx.main_print;
        VEXA_ASSIGN_OR_RETURN(platform::WindowRef created, ctx.the_app().create_window(std::move(o)));
        // The handler is registered before the window is shown and focused below, so it is in
        // place for the events those steps cause.
        VEXA_TRY(created.on_event(window_event_handler(ctx, Surface::Main)));
        launcher_log("Main window created.");
        window = created;
    }
    // Asked for new and reused windows alike, and before showing, so that a minimized window is
    // restored first.
    VEXA_ASSIGN_OR_RETURN(const bool minimized, window->is_minimized());
    if (minimized) {
        launcher_log(reused ? "Main window was minimized. Restoring it."
                            : "Main window started minimized. Restoring it.");
        VEXA_TRY(window->unminimize());
    }
    VEXA_TRY(window->show());
    launcher_log("Main window shown.");
    VEXA_TRY(window->focus());
    launcher_log("Main window focused.");
    return ok();
}

Result<void> present_main_window_from_state(SurfaceContext& ctx) {
    // Without a published API base this returns before looking for the window, so even an existing
    // main window is not raised.
    VEXA_ASSIGN_OR_RETURN(const std::string api_base, app_state::read_api_base());
    return present_main_window(ctx, api_base);
}

Result<void> present_surface(SurfaceContext& ctx, Surface surface) {
    // Read before the window lookup, so a missing API base is an error even when the window exists
    // and would not need it.
    VEXA_ASSIGN_OR_RETURN(const std::string api_base, app_state::read_api_base());
    if (auto window = ctx.the_app().window(surface_spec(surface).label)) return show_existing(ctx, surface, *window);
    // Built visible and focused: no separate show or focus.
    VEXA_TRY(build_detached(ctx, surface, api_base, platform::Visibility::Visible));
    if (rebroadcasts(surface)) rebroadcast_cockpit_prefs(ctx);
    return ok();
}

// An empty result means success, whether the window was just built or was there already. Nothing
// is broadcast here, because the surface is not shown yet; show_existing does that on the first
// open.
std::optional<std::string> prewarm_surface(SurfaceContext& ctx, Surface surface, const std::string& api_base) {
    if (ctx.the_app().window(surface_spec(surface).label)) return std::nullopt;
    // A failed pin or handler registration is reported too, although the window then exists and a
    // second call would return empty.
    auto built = build_detached(ctx, surface, api_base, platform::Visibility::Hidden);
    if (!built) return built.error().message;
    return std::nullopt;
}

Result<void> hide_surface(SurfaceContext& ctx, Surface surface) {
    auto window = ctx.the_app().window(surface_spec(surface).label);
    // A surface that was never built counts as hidden already.
    if (!window) return ok();
    return window->hide();
}

Result<void> toggle_surface(SurfaceContext& ctx, Surface surface) {
    auto window = ctx.the_app().window(surface_spec(surface).label);
    // No window means not visible, so the toggle opens it, reading the API base on the way. The
    // branch for a hidden window below needs no API base.
    if (!window) return present_surface(ctx, surface);
    VEXA_ASSIGN_OR_RETURN(const bool visible, window->is_visible());
    if (visible) return window->hide();
    return show_existing(ctx, surface, *window);
}

// The script itself decides in the page whether a reload is needed; the result of running it is
// dropped, so showing the window does not depend on it.
void reload_unbooted_surface(platform::WindowRef& window) { (void)window.eval(reload_watchdog_script()); }

Result<void> reset_cockpit_position(SurfaceContext& ctx) {
    VEXA_ASSIGN_OR_RETURN(const std::string data_dir, ctx.app_data_dir());
    auto stored = prefs::load_cockpit_prefs_file(data_dir);
    // When the record cannot be loaded, a default one is saved in its place.
    prefs::CockpitPrefs record = stored ? *stored : prefs::CockpitPrefs{};
    // Only the position is cleared; the pin and the rest of a loaded record are written back
    // unchanged.
    record.position.reset();
    // Saved before any window is touched: if the cockpit has to be built below, present_surface
    // loads this record again and must find no position in it.
    VEXA_TRY(prefs::save_cockpit_prefs_file(data_dir, record));
    auto window = ctx.the_app().window("cockpit");
    if (!window) return present_surface(ctx, Surface::Cockpit);
    // Moved before it is shown, so a hidden cockpit does not appear at its old place first.
    // Without a default corner it stays where it is.
    if (auto corner = default_cockpit_position(ctx, kCockpitWidth)) VEXA_TRY(window->set_position(logical(*corner)));
    VEXA_TRY(window->show());
    return window->focus();
}

}  // namespace vexa::shell
