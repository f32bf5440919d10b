// A system-tray icon with a flat menu. Where a StatusNotifierItem host is on
// the session bus the icon goes through libayatana-appindicator (the host
// opens the menu; icon clicks are not reported); otherwise a GtkStatusIcon
// stands in, which reports clicks (a left release is a Click event with
// Button::Left, ButtonState::Released) and opens the menu on a right release.
// Create and use on the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/types.hpp"

namespace platform {

class App;

struct TrayMenuItem {
    std::string id;
    std::string text;
    bool enabled = true;
};

enum class TrayIconEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Pressed, Released };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::Click;
    MouseButton button = MouseButton::Left;
    ButtonState state = ButtonState::Released;
    PhysicalPosition position;
    std::string tray_id;
};

enum class TrayBackend { AppIndicator, StatusIcon };

struct TrayOptions {
    std::string id;
    std::vector<TrayMenuItem> menu;
    std::optional<Image> icon;
    std::function<void(const std::string& item_id)> on_menu;
    std::function<void(const TrayIconEvent&)> on_icon;
    std::optional<TrayBackend> force_backend;  // tests; default: chosen by host presence
};

class Tray {
public:
    static Result<std::unique_ptr<Tray>> create(App& app, TrayOptions options);
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    TrayBackend backend() const;
    // Fires the menu item as a user's click would (the same path as a click).
    void activate_item(const std::string& item_id);

    struct Impl;

private:
    explicit Tray(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
