// Desktop notifications through org.freedesktop.Notifications on the session
// bus. The call is synchronous with a short time-out, so a missing daemon is
// a prompt error, never a hang.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/types.hpp"

namespace platform {

struct Notification {
    std::string app_name;  // the application identifier
    std::string title;
    std::optional<std::string> body;
    std::string icon;                     // icon name or file path; may be empty
    std::int32_t expire_timeout_ms = -1;  // -1: the server's default
};

// Returns the server's notification id. Errors carry GLib's message.
Result<std::uint32_t> show_notification(const Notification& notification,
                                        std::chrono::milliseconds call_timeout = std::chrono::milliseconds(2000));

}  // namespace platform
