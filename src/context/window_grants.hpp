// Which framework window operations each window may call. The shell's own
// page commands are not listed here: every window may call those. A framework
// command missing from this table is refused in every window, both by the
// page-side shim and again natively before it runs.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::context {

inline constexpr std::string_view kWindowLabels[] = {"main", "cockpit", "cockpit-mini", "halo", "ghost", "assistant"};

struct ResolvedGrant {
    std::string command;               // "plugin:window|start_dragging"
    std::vector<std::string> windows;  // exact window labels
};

// The fixed grant table (92 commands).
std::span<const ResolvedGrant> window_grants();

// True when `window_label` may call the framework command `command`.
bool is_granted(std::string_view window_label, std::string_view command);

}  // namespace vexa::context
