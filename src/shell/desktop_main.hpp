// The process entry of the desktop shell. Builds the application context on
// an 8 MiB thread, claims the single-instance sentinel before any GUI exists
// (so a second launch needs no display and leaves at once), then builds the
// app, runs the loop and turns its end into the exit code.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "context/embedded_assets.hpp"
#include "platform/bridge.hpp"

namespace platform {
class App;
}

namespace vexa::shell {

class BackendSupervision;
class StartupSteps;

// The parts the entry wires together but does not own.
struct DesktopWiring {
    BackendSupervision* backend = nullptr;
    // The page-command handler. `app` is set before any command can run.
    std::function<platform::CommandHandler(platform::App* const& app)> commands;
    // The start-up steps (surfaces, tray, shortcuts); made on the UI thread.
    std::function<std::unique_ptr<StartupSteps>(platform::App& app)> startup_steps;
};

// Returns only when the process should end at once: 0 on the second-instance
// path, 101 when the context could not be built, 1 when the app cannot be
// built. Otherwise it runs the loop and ends the process itself with the run
// loop's code, or 1 when start-up failed or a backend cleanup went unconfirmed.
int desktop_main(context::EmbeddedAssets bundle, std::string_view identifier, DesktopWiring wiring);

}  // namespace vexa::shell
