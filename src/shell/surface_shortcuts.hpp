// The eight system-wide shortcuts of the production shell: five toggle the
// detached surfaces, three ask the Ghost page to act (sent only while the
// Ghost window exists, hidden or not). Only the key press acts. Any other
// identity registers none, so a test shell never takes a user's keys; the
// desktop tests of the shortcuts turn them on explicitly (see
// shortcuts_enabled_for).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/shortcuts.hpp"
#include "shell/surface_context.hpp"

namespace vexa::shell {

enum class ShortcutAction {
    ToggleMini,
    ToggleCockpit,
    ToggleHalo,
    ToggleGhost,
    GhostCopyOpenPaste,
    GhostAskCurrentThread,
    GhostTogglePagePin,
    ToggleAssistant
};

struct ShortcutSpec {
    std::string_view accelerator;
    ShortcutAction action;
    std::string_view registered_line;     // empty: none is written
    std::string_view failed_line;         // followed by the error
    std::string_view failed_stderr_line;  // empty: nothing on standard error
};

// The eight, in registration order.
std::span<const ShortcutSpec> shortcut_table();

inline constexpr std::string_view kGhostCopyOpenPasteEvent = "vexa://ghost-copy-open-paste";
inline constexpr std::string_view kGhostAskCurrentThreadEvent = "vexa://ghost-ask-current-thread";
inline constexpr std::string_view kGhostTogglePagePinEvent = "vexa://ghost-toggle-page-pin";

// The production identity; or the isolated test identity when the test run
// asked for shortcuts with VEXA_TEST_GLOBAL_SHORTCUTS=1 (the production
// identity never reads it).
bool shortcuts_enabled_for(std::string_view identifier);

// A press runs the action; a release does nothing. Toggle errors are dropped.
void handle_shortcut(SurfaceContext& ctx, ShortcutAction action, platform::ShortcutState state);

// Registers each shortcut in order and logs each outcome; a failure does not
// stop the rest. Disabled: one log line, nothing registered, null returned.
std::unique_ptr<platform::GlobalShortcuts> register_global_shortcuts(SurfaceContext& ctx, std::string_view identifier,
                                                                     bool enabled);

}  // namespace vexa::shell
