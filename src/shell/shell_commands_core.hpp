// The shell's side of the page-command table for the shell core: the app
// mode, background monitoring, the assistant context and showing the main
// window. The surfaces' commands (detached windows, geometry, desktop
// integration) answer "not available" here; the surfaces derive from this
// class and override them.
#pragma once

#include <functional>
#include <string>

#include "commands/ports/shell_commands.hpp"
#include "commands/prefs/event_sink.hpp"

namespace vexa::shell {

// A usable default for every command it overrides: a derived class replaces just the commands it
// can serve, and the others keep answering with an error instead of failing to link or doing
// nothing.
class ShellCommandsCore : public commands::ShellCommands {
public:
    // Both callbacks are moved in and kept, but the sink is held by reference, so it has to
    // outlive this object.
    ShellCommandsCore(std::function<Result<std::string>()> app_data_dir, prefs::EventSink& events,
                      std::function<Result<void>()> show_main_window)
        : app_data_dir_(std::move(app_data_dir)), events_(events), show_main_window_(std::move(show_main_window)) {}

    Result<void> set_app_mode(const std::string& mode) override;
    Result<void> set_background_monitoring(bool enabled) override;
    Result<void> set_assistant_context_snapshot(const nlohmann::json& snapshot) override;
    Result<nlohmann::json> load_assistant_context_snapshot() override;
    Result<void> show_main_window() override;

    // From here on each default names itself in the error, so a page calling this one gets
    // "open_detached_cockpit is not available in this build".
    Result<void> open_detached_cockpit() override { return unavailable("open_detached_cockpit"); }
    Result<void> hide_detached_cockpit() override { return unavailable("hide_detached_cockpit"); }
    Result<void> toggle_detached_cockpit() override { return unavailable("toggle_detached_cockpit"); }
    Result<void> open_mini_cockpit() override { return unavailable("open_mini_cockpit"); }
    Result<void> hide_mini_cockpit() override { return unavailable("hide_mini_cockpit"); }
    Result<void> open_halo_cockpit() override { return unavailable("open_halo_cockpit"); }
    Result<void> hide_halo_cockpit() override { return unavailable("hide_halo_cockpit"); }
    Result<void> toggle_halo_cockpit() override { return unavailable("toggle_halo_cockpit"); }
    Result<void> open_ghost_window() override { return unavailable("open_ghost_window"); }
    Result<void> hide_ghost_window() override { return unavailable("hide_ghost_window"); }
    Result<void> open_detached_assistant() override { return unavailable("open_detached_assistant"); }
    Result<void> hide_detached_assistant() override { return unavailable("hide_detached_assistant"); }
    // The sizes are not looked at, so a bad value gets the same answer as a good one.
    Result<void> resize_cockpit(std::optional<double>, double, const std::optional<std::string>&) override {
        return unavailable("resize_cockpit");
    }
    Result<void> resize_mini_cockpit(double) override { return unavailable("resize_mini_cockpit"); }
    Result<void> resize_assistant(double) override { return unavailable("resize_assistant"); }
    Result<void> apply_cockpit_pinned(bool) override { return unavailable("apply_cockpit_pinned"); }
    // This returns plain JSON rather than a Result, so the failure travels inside the value:
    // callers have to read "ok" to notice it.
    nlohmann::json send_native_notification(const std::string&, const std::optional<std::string>&) override {
        return {{"ok", false}, {"error", "send_native_notification is not available in this build"}};
    }
    nlohmann::json get_autostart_state() override {
        return {{"ok", false}, {"error", "get_autostart_state is not available in this build"}};
    }
    nlohmann::json set_autostart_state(bool) override {
        return {{"ok", false}, {"error", "set_autostart_state is not available in this build"}};
    }
    Result<void> open_external_url(const std::string&) override { return unavailable("open_external_url"); }
    // Built by hand because unavailable() returns Result<void>, which does not fit a command that
    // yields text.
    Result<std::string> read_system_clipboard_text() override {
        return fail(ErrorKind::Other, "read_system_clipboard_text is not available in this build");
    }

protected:
    // Pass the bare command name; the rest of the sentence is appended here. It is protected so
    // that derived classes can give the same answer.
    static Result<void> unavailable(const char* command) {
        return fail(ErrorKind::Other, std::string(command) + " is not available in this build");
    }
    // Derived classes reach the sink through this, since the field itself is private.
    prefs::EventSink& events() { return events_; }

private:
    // Called anew for each mode change and never cached, so a lookup that failed once can succeed
    // later.
    std::function<Result<std::string>()> app_data_dir_;
    prefs::EventSink& events_;
    // Must hold a target: show_main_window() calls it without a test, and an empty std::function
    // throws.
    std::function<Result<void>()> show_main_window_;
};

}  // namespace vexa::shell
