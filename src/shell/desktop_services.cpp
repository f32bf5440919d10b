/*
 * Supplies the platform-backed callbacks of DesktopServices. One autostart object, built from the
 * running executable's path, serves the three autostart callbacks, while the notification and URL
 * callbacks keep no state between calls.
 */
#include <filesystem>
#include <memory>

#include "platform/autostart.hpp"
#include "shell/desktop_integration.hpp"

namespace vexa::shell {

DesktopServices system_desktop_services(std::string identifier, std::string product_name) {
    std::error_code ec;
    // The link names the running binary. If it cannot be read, the entry gets an empty path and
    // construction still goes on.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    platform::AutostartEntry entry{identifier, std::move(product_name), ec ? std::string() : self.string(), {}};
    // Shared ownership keeps the object alive while a copy of an autostart callback exists.
    auto autostart = std::make_shared<platform::Autostart>(std::move(entry));
    DesktopServices s;
    s.notify = [](const platform::Notification& n) -> Result<void> {
        VEXA_TRY(platform::show_notification(n));
        return ok();
    };
    s.autostart_enabled = [autostart] { return autostart->is_enabled(); };
    s.enable_autostart = [autostart] { return autostart->enable(); };
    s.disable_autostart = [autostart] { return autostart->disable(); };
    s.open_url = [](std::string_view url) {
        platform::UrlOpener opener;
        opener.timeout = kUrlOpenerWait;
        opener.at_timeout = platform::AtTimeout::LeaveRunning;
        return platform::open_url(url, opener);
    };
    return s;
}

}  // namespace vexa::shell
