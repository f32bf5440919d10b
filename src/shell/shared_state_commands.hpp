// The shell core's side of the page-command table: the app mode, background
// monitoring and the assistant context.
#pragma once

#include <functional>
#include <string>

#include "command_ports/shared_state_commands.hpp"
#include "prefs/event_sink.hpp"

namespace vexa::shell {

class ShellSharedStateCommands : public commands::SharedStateCommands {
public:
    ShellSharedStateCommands(std::function<Result<std::string>()> app_data_dir, prefs::EventSink& events)
        : app_data_dir_(std::move(app_data_dir)), events_(events) {}

    Result<void> set_app_mode(const std::string& mode) override;
    Result<void> set_background_monitoring(bool enabled) override;
    Result<void> set_assistant_context_snapshot(const nlohmann::json& snapshot) override;
    Result<nlohmann::json> load_assistant_context_snapshot() override;

private:
    std::function<Result<std::string>()> app_data_dir_;
    prefs::EventSink& events_;
};

}  // namespace vexa::shell
