// The tray icon: a fixed flat menu of thirteen items that open and hide the
// surfaces, reset the cockpit's place, open the main app and quit. Releasing
// the left button on the icon toggles the cockpit where the icon reports
// clicks (the GtkStatusIcon fallback); a StatusNotifierItem host reports no
// clicks, so there the menu is the only way in.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/tray.hpp"
#include "shell/surface_context.hpp"

namespace vexa::shell {

inline constexpr std::string_view kTrayId = "vexa-monitor-tray";

enum class TrayAction {
    ShowCockpit,
    HideCockpit,
    ResetCockpit,
    ShowMini,
    HideMini,
    ShowHalo,
    HideHalo,
    ShowGhost,
    HideGhost,
    ShowAssistant,
    HideAssistant,
    OpenMain,
    Quit,
};

struct TrayItem {
    std::string_view id;
    std::string_view text;
    TrayAction action;
};

// The thirteen items in menu order.
std::span<const TrayItem> tray_items();
// Exact, case-sensitive; none for an id not in the menu.
std::optional<TrayAction> tray_action_for(std::string_view item_id);

// A menu click: runs the item's action; a failure is logged "Tray action failed: {error}".
void handle_tray_menu_event(SurfaceContext& ctx, std::string_view item_id);
// Only a left-button release toggles the cockpit; everything else is ignored.
void handle_tray_icon_event(SurfaceContext& ctx, const platform::TrayIconEvent& event);

// Builds the tray and logs the outcome (also on standard error when it fails);
// null when it could not be built.
std::unique_ptr<platform::Tray> create_tray(SurfaceContext& ctx, std::optional<platform::Image> icon);

}  // namespace vexa::shell
