// The framework's own commands ("plugin:<area>|<name>"), one table per app.
// Each entry names a command, the window labels that may call it and its
// handler, so a command is callable exactly where it is granted and never
// without a body. The framework checks a call against the table in the
// page's shim and again natively, then runs the entry's handler on the UI
// thread; a command missing from the table is refused in every window.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/bridge.hpp"

namespace platform {

class App;

// What the application queries answer.
struct AppInfo {
    std::string name;
    std::string version;
    std::string identifier;
};

struct FrameworkCall {
    const AppInfo& info;
    App* app;                       // null only when a handler runs without an app (unit tests)
    std::string_view window_label;  // the calling window
    std::string_view command;
    const nlohmann::json& args;  // always an object
};

using FrameworkHandler = CommandReply (*)(const FrameworkCall& call);

struct FrameworkCommand {
    std::string key;                   // "plugin:window|start_dragging"
    std::vector<std::string> windows;  // exact window labels
    FrameworkHandler run = nullptr;
};

// The entry for `command` when `window_label` may call it; nullptr otherwise.
const FrameworkCommand* granted_command(std::span<const FrameworkCommand> table, std::string_view window_label,
                                        std::string_view command);

// Every key the window may call, in table order.
std::vector<std::string> granted_keys(std::span<const FrameworkCommand> table, std::string_view window_label);

}  // namespace platform
