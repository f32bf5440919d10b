/*
 * Forwards page commands to the shell core's free functions and adds what they need beyond the
 * arguments. The data directory is looked up on each mode change, and a failed lookup is returned
 * before the mode command runs.
 */
#include "shell/shared_state_commands.hpp"

#include "shell/core_commands.hpp"

namespace vexa::shell {

Result<void> ShellSharedStateCommands::set_app_mode(const std::string& mode) {
    VEXA_ASSIGN_OR_RETURN(const std::string data_dir, app_data_dir_());
    return set_app_mode_command(data_dir, mode, events_);
}

Result<void> ShellSharedStateCommands::set_background_monitoring(bool enabled) {
    return set_background_monitoring_command(enabled);
}

Result<void> ShellSharedStateCommands::set_assistant_context_snapshot(const nlohmann::json& snapshot) {
    return set_assistant_context_snapshot_command(snapshot, events_);
}

Result<nlohmann::json> ShellSharedStateCommands::load_assistant_context_snapshot() {
    return load_assistant_context_snapshot_command();
}

}  // namespace vexa::shell
