// The page commands that reach the desktop: a native notification, launch at
// login, opening a web link in the user's browser and the clipboard. The
// desktop services are passed in, so the reply rules are tested with fakes.
// The three status replies are JSON objects, never command errors.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/notifications.hpp"
#include "platform/url_opener.hpp"
#include "support/result.hpp"

namespace vexa::shell {

struct DesktopServices {
    std::function<Result<void>(const platform::Notification&)> notify;
    std::function<Result<bool>()> autostart_enabled;
    std::function<Result<void>()> enable_autostart;
    std::function<Result<void>()> disable_autostart;
    std::function<Result<platform::OpenerEnd>(std::string_view url)> open_url;
};

// How long open_external_url waits for the opener before answering null and
// leaving it to finish on its own.
inline constexpr std::chrono::milliseconds kUrlOpenerWait{5000};

// The real services for this identifier: the session bus's notification
// server, the XDG autostart entry starting this executable, and xdg-open.
DesktopServices system_desktop_services(std::string identifier, std::string product_name);

nlohmann::json send_native_notification(const DesktopServices& services, std::string_view identifier,
                                        std::string_view title, const std::optional<std::string>& body);
nlohmann::json get_autostart_state(const DesktopServices& services, std::string_view identifier);
nlohmann::json set_autostart_state(const DesktopServices& services, std::string_view identifier, bool enabled);

// Null, or one of the fixed refusals ("Only http/https URLs can be opened.",
// "URL contains invalid control characters.", "Failed to open URL: ...",
// "URL opener exited with status ...").
Result<void> open_external_url(const DesktopServices& services, std::string_view url);
// Trimmed; the refusal text when the URL may not be opened.
Result<std::string> checked_external_url(std::string_view url);

// Always "clipboard read is only implemented on macOS".
Result<std::string> read_system_clipboard_text();

}  // namespace vexa::shell
