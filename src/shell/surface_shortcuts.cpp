/*
 * Registers the global key combinations and turns each press into a surface toggle or an event for
 * the Ghost pages. One table drives registration and its log lines, and handle_shortcut holds the
 * matching actions. Whether anything is registered depends on the app identity, which is decided
 * before the service is created. A combination that fails is reported and does not stop the
 * others.
 */
#include "shell/surface_shortcuts.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app_state/launcher_log_sink.hpp"
#include "context/identity.hpp"
#include "platform/app.hpp"
#include "shell/surfaces.hpp"

namespace vexa::shell {

namespace {

// Registration follows this order. The failure texts are prefixes that end in a colon and a space
// because the error message is appended directly. A new action also needs its case in
// handle_shortcut, or its key does nothing.
constexpr std::array<ShortcutSpec, 8> kShortcuts{{
    {"Ctrl+Shift+M", ShortcutAction::ToggleMini, "Mini cockpit shortcut registered.",
     "Mini cockpit shortcut registration failed: ", "[vexa-desktop] mini cockpit shortcut registration failed: "},
    {"Ctrl+Shift+F", ShortcutAction::ToggleCockpit, "Cockpit shortcut registered.",
     "Cockpit shortcut registration failed: ", "[vexa-desktop] cockpit shortcut registration failed: "},
    {"Ctrl+Shift+H", ShortcutAction::ToggleHalo, "HALO shortcut registered.",
     "HALO shortcut registration failed: ", "[vexa-desktop] halo shortcut registration failed: "},
    {"Ctrl+Shift+G", ShortcutAction::ToggleGhost, "Ghost shortcut registered.",
     "Ghost shortcut registration failed: ", "[vexa-desktop] ghost shortcut registration failed: "},
    {"Alt+Shift+V", ShortcutAction::GhostCopyOpenPaste, "Ghost Copy+Open shortcut registered.",
     "Ghost Copy+Open shortcut registration failed: ", "[vexa-desktop] ghost copy+open shortcut registration failed: "},
    {"Alt+Shift+C", ShortcutAction::GhostAskCurrentThread, "Ghost Ask Current Thread shortcut registered.",
     "Ghost Ask Current Thread shortcut registration failed: ",
     "[vexa-desktop] ghost ask-current-thread shortcut registration failed: "},
    {"Alt+Shift+P", ShortcutAction::GhostTogglePagePin, "", "Ghost Pin shortcut registration failed: ", ""},
    {"Ctrl+Shift+A", ShortcutAction::ToggleAssistant, "Assistant shortcut registered.",
     "Assistant shortcut registration failed: ", "[vexa-desktop] assistant shortcut registration failed: "},
}};

// The window lookup only decides whether to send; the event itself goes through the app, not to
// that one window. Without a Ghost window the press is dropped and nothing is opened.
void emit_to_ghost_pages(SurfaceContext& ctx, std::string_view event) {
    if (!ctx.the_app().window("ghost")) return;
    (void)ctx.the_app().emit(event, "null");
}

}  // namespace

std::span<const ShortcutSpec> shortcut_table() { return kShortcuts; }

// A production identity passes whatever the variable says. An isolated test identity needs it to
// be exactly "1", so "true" does not count, and any other identity is refused even with "1".
bool shortcuts_enabled_for(std::string_view identifier) {
    if (context::is_production_identity(identifier)) return true;
    const char* asked = std::getenv("VEXA_TEST_GLOBAL_SHORTCUTS");
    // The null test must stay before the string_view, which cannot be built from a null pointer.
    return context::is_isolated_test_identity(identifier) && asked != nullptr && std::string_view(asked) == "1";
}

void handle_shortcut(SurfaceContext& ctx, ShortcutAction action, platform::ShortcutState state) {
    // A key stroke can report a press and a release; acting on both would toggle the surface twice
    // and leave it as it was.
    if (state != platform::ShortcutState::Pressed) return;
    switch (action) {
        case ShortcutAction::ToggleMini: (void)toggle_surface(ctx, Surface::MiniCockpit); break;
        case ShortcutAction::ToggleCockpit: (void)toggle_surface(ctx, Surface::Cockpit); break;
        case ShortcutAction::ToggleHalo: (void)toggle_surface(ctx, Surface::Halo); break;
        case ShortcutAction::ToggleGhost: (void)toggle_surface(ctx, Surface::Ghost); break;
        case ShortcutAction::ToggleAssistant: (void)toggle_surface(ctx, Surface::Assistant); break;
        case ShortcutAction::GhostCopyOpenPaste: emit_to_ghost_pages(ctx, kGhostCopyOpenPasteEvent); break;
        case ShortcutAction::GhostAskCurrentThread: emit_to_ghost_pages(ctx, kGhostAskCurrentThreadEvent); break;
        case ShortcutAction::GhostTogglePagePin: emit_to_ghost_pages(ctx, kGhostTogglePagePinEvent); break;
    }
}

// The caller owns the returned service and has to keep it for as long as the shortcuts should
// work.
std::unique_ptr<platform::GlobalShortcuts> register_global_shortcuts(SurfaceContext& ctx, std::string_view identifier,
                                                                     bool enabled) {
    if (!enabled) {
        app_state::launcher_log("global shortcuts disabled for non-production identity " + std::string(identifier));
        return nullptr;
    }
    // A failed creation does not return early: the loop then reports the same service error for
    // every table entry, so the log names each shortcut that is unavailable.
    auto service = platform::GlobalShortcuts::create(ctx.the_app());
    for (const auto& spec : kShortcuts) {
        Result<void> registered =
            service ? (*service)->register_shortcut(
                          spec.accelerator,
                          [&ctx, action = spec.action](const platform::Accelerator&, platform::ShortcutState state) {
                              handle_shortcut(ctx, action, state);
                          })
                    : Result<void>(fail(service.error()));
        if (registered) {
            // Empty texts are skipped, here and for stderr below, so a table entry can leave out
            // either line.
            if (!spec.registered_line.empty()) app_state::launcher_log(spec.registered_line);
            continue;
        }
        const std::string& error = registered.error().message;
        app_state::launcher_log(std::string(spec.failed_line) + error);
        if (!spec.failed_stderr_line.empty()) {
            // The line is built whole and written with its length in one call, then flushed so
            // that it appears at once.
            const std::string line = std::string(spec.failed_stderr_line) + error + "\n";
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    }
    // A created service is returned even when some or all registrations failed; null here means
    // that creation itself failed.
    return service ? std::move(*service) : nullptr;
}

}  // namespace vexa::shell
