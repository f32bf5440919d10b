/*
 * Passes the page commands that need no surface on to free functions, adding the event sink where
 * they take one. Changing the mode first needs the data directory, whose error ends the call, and
 * showing the window is left to a stored callback.
 */
#include "shell/shell_commands_core.hpp"

#include "shell/core_commands.hpp"

namespace vexa::shell {

Result<void> ShellCommandsCore::set_app_mode(const std::string& mode) {
    VEXA_ASSIGN_OR_RETURN(const std::string data_dir, app_data_dir_());
    return set_app_mode_command(data_dir, mode, events_);
}

Result<void> ShellCommandsCore::set_background_monitoring(bool enabled) {
    return set_background_monitoring_command(enabled);
}

Result<void> ShellCommandsCore::set_assistant_context_snapshot(const nlohmann::json& snapshot) {
    return set_assistant_context_snapshot_command(snapshot, events_);
}

Result<nlohmann::json> ShellCommandsCore::load_assistant_context_snapshot() {
    return load_assistant_context_snapshot_command();
}

Result<void> ShellCommandsCore::show_main_window() { return show_main_window_(); }

}  // namespace vexa::shell
