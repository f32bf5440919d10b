// What the page commands need of the desktop: notifications, launch at
// login, the URL opener and the clipboard. Called on the UI thread.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::commands {

class DesktopCommands {
public:
    virtual ~DesktopCommands() = default;

    // The three status answers never fail: their object says what happened.
    virtual nlohmann::json send_native_notification(const std::string& title,
                                                    const std::optional<std::string>& body) = 0;
    virtual nlohmann::json get_autostart_state() = 0;
    virtual nlohmann::json set_autostart_state(bool enabled) = 0;
    virtual Result<void> open_external_url(const std::string& url) = 0;
    virtual Result<std::string> read_system_clipboard_text() = 0;
};

}  // namespace vexa::commands
