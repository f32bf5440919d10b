// The surfaces as the entry wires them: one SurfaceShell per process holds
// the context every surface routine shares, gives the start-up worker its
// steps (main window, five prewarms, tray, shortcuts) and gives the command
// table the shell's command bodies. Attach the app before either is used.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "command_ports/desktop_commands.hpp"
#include "command_ports/shared_state_commands.hpp"
#include "command_ports/surface_commands.hpp"
#include "shell/desktop_integration.hpp"
#include "shell/startup.hpp"
#include "shell/surface_context.hpp"

namespace platform {
class App;
}

namespace vexa::shell {

// The shell's bodies of the page commands, one per port.
struct ShellCommandBodies {
    std::unique_ptr<commands::SharedStateCommands> shared_state;
    std::unique_ptr<commands::SurfaceCommands> surfaces;
    std::unique_ptr<commands::DesktopCommands> desktop;
};

class SurfaceShell {
public:
    // `services` defaults to the system's.
    explicit SurfaceShell(std::string identifier, std::optional<DesktopServices> services = std::nullopt);
    ~SurfaceShell();
    SurfaceShell(const SurfaceShell&) = delete;
    SurfaceShell& operator=(const SurfaceShell&) = delete;

    // Once, on the UI thread, before the loop runs.
    void attach(platform::App& app);

    SurfaceContext& context() { return ctx_; }
    const std::string& identifier() const { return identifier_; }
    const DesktopServices& services() const { return services_; }

    std::unique_ptr<StartupSteps> make_startup_steps();
    ShellCommandBodies make_command_bodies();

private:
    class AttachedEventSink;
    std::string identifier_;
    DesktopServices services_;
    SurfaceContext ctx_;
    std::unique_ptr<AttachedEventSink> events_;
};

}  // namespace vexa::shell
