#include "shell/core_commands.hpp"

#include "app_state/launcher_log_sink.hpp"
#include "shell/app_mode.hpp"
#include "shell/shell_state.hpp"

namespace vexa::shell {

Result<void> set_app_mode_command(const std::string& data_dir, std::string_view mode, prefs::EventSink& events) {
    return set_app_mode(
        mode,
        AppModeIo{
            [&](std::string_view normalized) { return store_current_mode_in_cockpit_prefs(data_dir, normalized); },
            [&](std::string_view event, const std::string& payload) { return events.emit(event, payload); },
        });
}

Result<void> set_background_monitoring_command(bool enabled) {
    // One line per change, so the log shows what closing the main window does from then on.
    if (background_monitoring_state().set(enabled))
        app_state::launcher_log(enabled ? kBackgroundMonitoringOnLine : kBackgroundMonitoringOffLine);
    return ok();
}

Result<void> set_assistant_context_snapshot_command(const nlohmann::json& snapshot, prefs::EventSink& events) {
    assistant_context_state().store(snapshot);
    // Dumped with the default object, so keys go out in ascending order.
    return events.emit(kAssistantContextSnapshotEvent,
                       snapshot.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::json load_assistant_context_snapshot_command() { return assistant_context_state().load(); }

}  // namespace vexa::shell
