// What the page commands need of the shell core and its surfaces. The
// command table binds a page's arguments and then calls one of these; the
// shell implements them over its windows, states and desktop services. Every
// call runs on the UI thread. A failure's message is handed to the page
// unchanged as the command's rejection.
//
// Header only and free of anything above the platform layer, so the shell
// can implement it without depending on the command table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::commands {

class ShellCommands {
public:
    virtual ~ShellCommands() = default;

    // App mode and shared state.
    virtual Result<void> set_app_mode(const std::string& mode) = 0;
    virtual Result<void> set_background_monitoring(bool enabled) = 0;
    virtual Result<void> set_assistant_context_snapshot(const nlohmann::json& snapshot) = 0;
    // null before the first snapshot.
    virtual Result<nlohmann::json> load_assistant_context_snapshot() = 0;

    // Surfaces: present, hide or toggle one window by its label.
    virtual Result<void> show_main_window() = 0;
    virtual Result<void> open_detached_cockpit() = 0;
    virtual Result<void> hide_detached_cockpit() = 0;
    virtual Result<void> toggle_detached_cockpit() = 0;
    virtual Result<void> open_mini_cockpit() = 0;
    virtual Result<void> hide_mini_cockpit() = 0;
    virtual Result<void> open_halo_cockpit() = 0;
    virtual Result<void> hide_halo_cockpit() = 0;
    virtual Result<void> toggle_halo_cockpit() = 0;
    virtual Result<void> open_ghost_window() = 0;
    virtual Result<void> hide_ghost_window() = 0;
    virtual Result<void> open_detached_assistant() = 0;
    virtual Result<void> hide_detached_assistant() = 0;

    // Geometry, in logical pixels; a window that does not exist is success.
    virtual Result<void> resize_cockpit(std::optional<double> width, double height,
                                        const std::optional<std::string>& placement) = 0;
    virtual Result<void> resize_mini_cockpit(double width) = 0;
    virtual Result<void> resize_assistant(double height) = 0;
    // Applies a saved pin to the cockpit window when it exists (always on
    // top, then its fixed size); nothing when it does not.
    virtual Result<void> apply_cockpit_pinned(bool pinned) = 0;

    // Desktop integration. The three status answers never fail: their
    // object says what happened.
    virtual nlohmann::json send_native_notification(const std::string& title,
                                                    const std::optional<std::string>& body) = 0;
    virtual nlohmann::json get_autostart_state() = 0;
    virtual nlohmann::json set_autostart_state(bool enabled) = 0;
    virtual Result<void> open_external_url(const std::string& url) = 0;
    virtual Result<std::string> read_system_clipboard_text() = 0;
};

}  // namespace vexa::commands
