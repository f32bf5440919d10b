// Process entry of the desktop shell: wires the page-command table, the
// backend supervision and the start-up steps into the shell's entry.
#include <memory>
#include <string>

#include "app_state/api_base_state.hpp"
#include "backend/backend_ownership.hpp"
#include "backend/doctor.hpp"
#include "commands/command_context.hpp"
#include "commands/dispatch.hpp"
#include "context/embedded_assets.hpp"
#include "context/identity.hpp"
#include "launched_backend.hpp"
#include "platform/app.hpp"
#include "provider_limits/provider_state_store.hpp"
#include "shell/backend_supervision.hpp"
#include "shell/build_hooks.hpp"
#include "shell/data_dir.hpp"
#include "shell/desktop_main.hpp"
#include "shell/local_token.hpp"
#include "shell/surface_shell.hpp"

namespace {

using vexa::Result;

// Events go through the app once it exists; commands cannot run before.
class AppEvents : public vexa::prefs::EventSink {
public:
    // Keeps a reference to the caller's pointer, not a copy of its value, so the object can be
    // built while that pointer is still null and sees the app once it is set. The pointer variable
    // itself must outlive this object.
    explicit AppEvents(platform::App* const& app) : app_(app) {}
    Result<void> emit(std::string_view event, std::string_view payload_json) override {
        // The pointer is used without a null check, so the app has to exist before the first event
        // is emitted.
        return app_->emit(event, payload_json);
    }

private:
    platform::App* const& app_;
};

class DoctorPort : public vexa::commands::RuntimeDoctor {
public:
    // The configuration is made anew on each call, so nothing from an earlier report is kept here.
    nlohmann::ordered_json load_runtime_doctor_context() override {
        const auto config = vexa::backend::default_doctor_config();
        return vexa::backend::serialize_runtime_doctor_context(vexa::backend::build_runtime_doctor_context(config));
    }
};

// Joins the commands' store interface to the provider_limits functions. Each operation first asks
// for the data folder and returns that error at once if it fails, before any state is read or
// written.
class ProviderStatePort : public vexa::commands::ProviderStateStore {
public:
    explicit ProviderStatePort(std::string identifier) : identifier_(std::move(identifier)) {}
    Result<nlohmann::json> load_provider_state(std::string_view mode) override {
        VEXA_ASSIGN_OR_RETURN(const std::string dir, vexa::shell::ensure_app_data_dir(identifier_));
        return vexa::provider_limits::load_provider_state(dir, mode);
    }
    Result<nlohmann::json> load_provider_state_with_revision(std::string_view mode) override {
        VEXA_ASSIGN_OR_RETURN(const std::string dir, vexa::shell::ensure_app_data_dir(identifier_));
        VEXA_ASSIGN_OR_RETURN(auto loaded, vexa::provider_limits::load_provider_state_with_revision(dir, mode));
        // The loaded value and its revision come back as one JSON value, whereas the plain load
        // above returns the state alone.
        return vexa::provider_limits::to_json(loaded);
    }
    Result<std::string> save_provider_state(std::string_view mode, const nlohmann::json& state,
                                            const std::optional<std::string>& base_revision) override {
        VEXA_ASSIGN_OR_RETURN(const std::string dir, vexa::shell::ensure_app_data_dir(identifier_));
        vexa::provider_limits::ValidationTarget target;
        // An unreadable API base does not end the save here. Its error message travels in the
        // target instead, leaving the decision to save_provider_state.
        if (auto base = vexa::app_state::read_api_base()) {
            target.api_base = *base;
        } else {
            target.api_base_error = base.error().message;
        }
        target.local_token = vexa::shell::local_token();
        // Handed over as a callback, so port ownership is checked at the moment the save asks, not
        // when the target is filled in.
        target.backend_still_running = [](std::uint16_t port) { return vexa::backend::backend_still_owns_port(port); };
        return vexa::provider_limits::save_provider_state(dir, mode, state, base_revision, target);
    }

private:
    std::string identifier_;
};

}  // namespace

int main() {
    const std::string identifier(vexa::context::build_identifier());
    // A backend supplied by the build takes precedence; the launched one is made only when that
    // hook returns null.
    std::unique_ptr<vexa::shell::BackendSupervision> backend = vexa::shell::build_specific_backend();
    if (!backend) backend = vexa::shell::make_launched_backend(identifier);

    // These live until the process ends: the entry never returns while the
    // app runs.
    static vexa::shell::SurfaceShell surfaces(identifier);
    static DoctorPort doctor;
    static ProviderStatePort provider_state(identifier);

    vexa::shell::DesktopWiring wiring;
    // The wiring holds a bare pointer, while the local unique_ptr keeps ownership until
    // desktop_main has returned.
    wiring.backend = backend.get();
    // Called with the app pointer to produce the command handler. The statics inside are set up on
    // the first call only, so a later call would still use the first pointer. Their order matters:
    // the context takes references to the events object and to what the bodies point at, so both
    // must come before it.
    wiring.commands = [identifier](platform::App* const& app) -> platform::CommandHandler {
        static AppEvents events(app);
        static const vexa::shell::ShellCommandBodies bodies = surfaces.make_command_bodies();
        static vexa::commands::CommandContext context{
            [identifier] { return vexa::shell::ensure_app_data_dir(identifier); },
            *bodies.shared_state,
            *bodies.surfaces,
            *bodies.desktop,
            provider_state,
            doctor,
            events};
        // Needs no captures because the context is static, which also keeps it alive for as long
        // as the handler may be called.
        return [](const platform::CommandCall& call) {
            // A failed dispatch becomes an error reply carrying only the message; the error's kind
            // is not passed to the page.
            auto reply = vexa::commands::dispatch_command(context, call.window_label, call.command, call.args_json);
            return reply ? platform::CommandReply::value(std::move(*reply))
                         : platform::CommandReply::error(reply.error().message);
        };
    };
    // The surfaces are attached to the app before the start-up steps are made from them.
    wiring.startup_steps = [](platform::App& app) -> std::unique_ptr<vexa::shell::StartupSteps> {
        surfaces.attach(app);
        return surfaces.make_startup_steps();
    };
    return vexa::shell::desktop_main(vexa::context::EmbeddedAssets::compiled(), identifier, std::move(wiring));
}
