// Which framework commands each window may call, each beside its handler, so
// a command is granted exactly where it has a body. The shell's own page
// commands are not listed here: every window may call those. A framework
// command missing from this table is refused in every window, both by the
// page-side shim and again natively before it runs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/app_context.hpp"
#include "platform/framework.hpp"

namespace vexa::context {

inline constexpr std::string_view kWindowLabels[] = {"main", "cockpit", "cockpit-mini", "halo", "ghost", "assistant"};

// One allowed framework command: its key ("plugin:window|start_dragging"),
// the exact window labels that may call it, and its handler.
using ResolvedGrant = platform::FrameworkCommand;

// The fixed grant table (92 commands).
std::span<const ResolvedGrant> window_grants();

// True when `window_label` may call the framework command `command`.
bool is_granted(std::string_view window_label, std::string_view command);

// What the framework's application queries answer: the configured product
// name, version and identifier.
platform::AppInfo framework_app_info(const Configuration& config);

}  // namespace vexa::context
