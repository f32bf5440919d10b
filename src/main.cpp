// Process entry of the desktop shell.
#include <memory>

#include "context/embedded_assets.hpp"
#include "context/identity.hpp"
#include "shell/backend_supervision.hpp"
#include "shell/build_hooks.hpp"
#include "shell/data_dir.hpp"
#include "shell/desktop_main.hpp"
#include "shell/interim_commands.hpp"
#include "shell/plain_startup_steps.hpp"

namespace {

// Until the backend supervision is linked in, every launch fails plainly.
class NoBackendSupervision : public vexa::shell::BackendSupervision {
public:
    vexa::shell::BackendLaunchOutcome launch_and_wait_healthy() override {
        return {std::nullopt, false, "the backend supervision is not part of this build"};
    }
    void stop_recorded_backend() override {}
    void wait_for_backend_cleanup() override {}
};

}  // namespace

int main() {
    std::unique_ptr<vexa::shell::BackendSupervision> backend = vexa::shell::build_specific_backend();
    if (!backend) backend = std::make_unique<NoBackendSupervision>();
    const auto identifier = vexa::context::build_identifier();

    vexa::shell::DesktopWiring wiring;
    wiring.backend = backend.get();
    wiring.commands = [identifier](platform::App* const& app) {
        auto data_dir = vexa::shell::app_data_dir_path(identifier);
        return vexa::shell::interim_core_command_handler(app, data_dir ? *data_dir : std::string());
    };
    wiring.startup_steps = [](platform::App& app) -> std::unique_ptr<vexa::shell::StartupSteps> {
        return std::make_unique<vexa::shell::PlainStartupSteps>(app);
    };
    return vexa::shell::desktop_main(vexa::context::EmbeddedAssets::compiled(), identifier, std::move(wiring));
}
