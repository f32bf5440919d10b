/*
 * One constant table drives the whole tray: create_tray copies its ids and texts into the menu,
 * and a click hands an id back, which is looked up in the same table and run as a call on the
 * surfaces. Clicks on the icon itself take a separate path that toggles the cockpit. Errors end in
 * the launcher log, since a tray callback has no caller to return them to. Both callbacks keep a
 * reference to the context, so it must outlive the tray.
 */
#include "shell/surface_tray.hpp"

#include <array>
#include <cstdio>
#include <string>

#include "app_state/launcher_log_sink.hpp"
#include "platform/app.hpp"
#include "shell/surfaces.hpp"

namespace vexa::shell {

namespace {

// The order here is the order in the menu, and each id is the lookup key for a click, so ids must
// stay unique. The count is part of the type: a fourteenth row does not compile until it is
// raised, while a count larger than the rows would add items with an empty id and the first
// action, ShowCockpit.
constexpr std::array<TrayItem, 13> kTrayItems{{
    {"tray_show_cockpit", "Show Cockpit", TrayAction::ShowCockpit},
    {"tray_hide_cockpit", "Hide Cockpit", TrayAction::HideCockpit},
    {"tray_reset_cockpit", "Reset Cockpit Position", TrayAction::ResetCockpit},
    {"tray_show_mini", "Show Mini Cockpit", TrayAction::ShowMini},
    {"tray_hide_mini", "Hide Mini Cockpit", TrayAction::HideMini},
    {"tray_show_halo", "Show HALO  (Ctrl+Shift+H)", TrayAction::ShowHalo},
    {"tray_hide_halo", "Hide HALO  (Ctrl+Shift+H)", TrayAction::HideHalo},
    {"tray_show_ghost", "Show Ghost  (Ctrl+Shift+G)", TrayAction::ShowGhost},
    {"tray_hide_ghost", "Hide Ghost  (Ctrl+Shift+G)", TrayAction::HideGhost},
    {"tray_show_assistant", "Show Assistant", TrayAction::ShowAssistant},
    {"tray_hide_assistant", "Hide Assistant", TrayAction::HideAssistant},
    {"tray_open_main", "Open Main App", TrayAction::OpenMain},
    {"tray_quit", "Quit", TrayAction::Quit},
}};

Result<void> run_action(SurfaceContext& ctx, TrayAction action) {
    switch (action) {
        case TrayAction::ShowCockpit: return present_surface(ctx, Surface::Cockpit);
        case TrayAction::HideCockpit: return hide_surface(ctx, Surface::Cockpit);
        case TrayAction::ResetCockpit: return reset_cockpit_position(ctx);
        case TrayAction::ShowMini: return present_surface(ctx, Surface::MiniCockpit);
        case TrayAction::HideMini: return hide_surface(ctx, Surface::MiniCockpit);
        case TrayAction::ShowHalo: return present_surface(ctx, Surface::Halo);
        case TrayAction::HideHalo: return hide_surface(ctx, Surface::Halo);
        case TrayAction::ShowGhost: return present_surface(ctx, Surface::Ghost);
        case TrayAction::HideGhost: return hide_surface(ctx, Surface::Ghost);
        case TrayAction::ShowAssistant: return present_surface(ctx, Surface::Assistant);
        case TrayAction::HideAssistant: return hide_surface(ctx, Surface::Assistant);
        case TrayAction::OpenMain: return present_main_window_from_state(ctx);
        // This only asks the application to exit, with code 0, so the call still returns success
        // to the menu handler.
        case TrayAction::Quit: ctx.the_app().request_exit(0); return ok();
    }
    // Reached only by a value outside the enumeration, since each named action returns from its
    // own case.
    return ok();
}

}  // namespace

std::span<const TrayItem> tray_items() { return kTrayItems; }

std::optional<TrayAction> tray_action_for(std::string_view item_id) {
    for (const auto& item : kTrayItems)
        if (item.id == item_id) return item.action;
    return std::nullopt;
}

void handle_tray_menu_event(SurfaceContext& ctx, std::string_view item_id) {
    const auto action = tray_action_for(item_id);
    // An id that is not in the table is ignored without a log line.
    if (!action) return;
    if (auto done = run_action(ctx, *action); !done)
        app_state::launcher_log("Tray action failed: " + done.error().message);
}

void handle_tray_icon_event(SurfaceContext& ctx, const platform::TrayIconEvent& event) {
    // Acting on the release alone makes a press and its release count as one toggle; acting on
    // both would show the cockpit and hide it again.
    if (event.kind != platform::TrayIconEventKind::Click || event.button != platform::MouseButton::Left ||
        event.state != platform::ButtonState::Released)
        return;
    if (auto done = toggle_surface(ctx, Surface::Cockpit); !done)
        app_state::launcher_log("Tray icon toggle failed: " + done.error().message);
}

std::unique_ptr<platform::Tray> create_tray(SurfaceContext& ctx, std::optional<platform::Image> icon) {
    platform::TrayOptions options;
    options.id = std::string(kTrayId);
    // The table holds views, so the menu gets its own strings.
    for (const auto& item : kTrayItems) options.menu.push_back({std::string(item.id), std::string(item.text), true});
    options.icon = std::move(icon);
    options.on_menu = [&ctx](const std::string& id) { handle_tray_menu_event(ctx, id); };
    options.on_icon = [&ctx](const platform::TrayIconEvent& event) { handle_tray_icon_event(ctx, event); };
    auto tray = platform::Tray::create(ctx.the_app(), std::move(options));
    if (!tray) {
        const std::string& error = tray.error().message;
        app_state::launcher_log("Tray creation failed; continuing without tray: " + error);
        std::fprintf(stderr, "[vexa-desktop] tray creation failed: %s\n", error.c_str());
        std::fflush(stderr);
        // Null is a result the caller has to expect: the shell goes on without a tray.
        return nullptr;
    }
    app_state::launcher_log("Tray created.");
    return std::move(*tray);
}

}  // namespace vexa::shell
