// Everything a page command's body can reach. The bodies of the preference
// commands live in this folder; the others are reached through the ports,
// which the shell, the backend supervision and the provider-limits store
// implement. Built once at process entry and used on the UI thread only.
#pragma once

#include <functional>
#include <string>

#include "command_ports/desktop_commands.hpp"
#include "command_ports/provider_state_store.hpp"
#include "command_ports/runtime_doctor.hpp"
#include "command_ports/shared_state_commands.hpp"
#include "command_ports/surface_commands.hpp"
#include "prefs/event_sink.hpp"
#include "support/result.hpp"

namespace vexa::commands {

struct CommandContext {
    // Names the application data folder, creating it when missing.
    std::function<Result<std::string>()> app_data_dir;
    SharedStateCommands& shared_state;
    SurfaceCommands& surfaces;
    DesktopCommands& desktop;
    ProviderStateStore& provider_state;
    RuntimeDoctor& runtime_doctor;
    prefs::EventSink& events;
};

}  // namespace vexa::commands
