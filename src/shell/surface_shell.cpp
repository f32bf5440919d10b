/*
 * Fills the shared context and hands out the adapters that let the start-up worker and the page
 * commands reach the surface routines. The adapters hold references into the SurfaceShell, so it
 * must outlive them. The app pointer stays null until attach, and routines that reach the app
 * through the_app dereference it unchecked, so attach comes first. Page events take a separate
 * path through a sink that does check the pointer.
 */
#include "shell/surface_shell.hpp"

#include "context/app_context.hpp"
#include "context/identity.hpp"
#include "platform/app.hpp"
#include "platform/shortcuts.hpp"
#include "shell/data_dir.hpp"
#include "shell/local_token.hpp"
#include "shell/navigation_guard.hpp"
#include "shell/page_exports.hpp"
#include "shell/shared_state_commands.hpp"
#include "shell/surface_placement.hpp"
#include "shell/surface_resize.hpp"
#include "shell/surface_shortcuts.hpp"
#include "shell/surface_tray.hpp"
#include "shell/surfaces.hpp"

namespace vexa::shell {

namespace {

// Runs the start-up steps against the shared context and owns what they create. The object must be
// kept after start-up, since destroying it also destroys the tray and the shortcut service.
class SurfaceStartupSteps : public StartupSteps {
public:
    SurfaceStartupSteps(SurfaceContext& ctx, std::string identifier) : ctx_(ctx), identifier_(std::move(identifier)) {}

    Result<void> present_main_window(const std::string& api_base) override {
        // The shell:: prefix is needed here and in the other forwarding methods: the member name
        // hides the free function of the same name.
        return shell::present_main_window(ctx_, api_base);
    }
    // The returned text is an error message. Main is refused even though its label can be
    // resolved, because it has its own step, present_main_window; the label "main" therefore gives
    // "unknown surface: main".
    std::optional<std::string> prewarm_surface(std::string_view label, const std::string& api_base) override {
        const auto surface = surface_for_label(label);
        if (!surface || *surface == Surface::Main) return "unknown surface: " + std::string(label);
        return shell::prewarm_surface(ctx_, *surface, api_base);
    }
    void create_tray() override {
        const auto icon = context::default_window_icon();
        std::optional<platform::Image> image;
        // An icon without pixels is passed on as no image, rather than as an image with an empty
        // buffer.
        if (!icon.rgba.empty()) image = platform::Image{icon.width, icon.height, icon.rgba};
        tray_ = shell::create_tray(ctx_, std::move(image));
    }
    void register_global_shortcuts() override {
        // The identifier is used twice: to decide whether shortcuts are allowed and to name the
        // identity in the log line when they are not.
        shortcuts_ = shell::register_global_shortcuts(ctx_, identifier_, shortcuts_enabled_for(identifier_));
    }

private:
    SurfaceContext& ctx_;
    std::string identifier_;
    // Both live until the process ends.
    std::unique_ptr<platform::Tray> tray_;
    // Null when shortcuts are disabled or their service could not be created.
    std::unique_ptr<platform::GlobalShortcuts> shortcuts_;
};

// Maps each page command to a surface routine and a fixed Surface value. It keeps no window of its
// own, so a command acts on whatever windows exist when it arrives.
class SurfaceCommandBodies : public commands::SurfaceCommands {
public:
    explicit SurfaceCommandBodies(SurfaceContext& ctx) : ctx_(ctx) {}

    Result<void> show_main_window() override { return present_main_window_from_state(ctx_); }
    Result<void> open_detached_cockpit() override { return present_surface(ctx_, Surface::Cockpit); }
    Result<void> hide_detached_cockpit() override { return hide_surface(ctx_, Surface::Cockpit); }
    Result<void> toggle_detached_cockpit() override { return toggle_surface(ctx_, Surface::Cockpit); }
    Result<void> open_mini_cockpit() override { return present_surface(ctx_, Surface::MiniCockpit); }
    Result<void> hide_mini_cockpit() override { return hide_surface(ctx_, Surface::MiniCockpit); }
    Result<void> open_halo_cockpit() override { return present_surface(ctx_, Surface::Halo); }
    Result<void> hide_halo_cockpit() override { return hide_surface(ctx_, Surface::Halo); }
    Result<void> toggle_halo_cockpit() override { return toggle_surface(ctx_, Surface::Halo); }
    Result<void> open_ghost_window() override { return present_surface(ctx_, Surface::Ghost); }
    Result<void> hide_ghost_window() override { return hide_surface(ctx_, Surface::Ghost); }
    Result<void> open_detached_assistant() override { return present_surface(ctx_, Surface::Assistant); }
    Result<void> hide_detached_assistant() override { return hide_surface(ctx_, Surface::Assistant); }

    Result<void> resize_cockpit(std::optional<double> width, double height,
                                const std::optional<std::string>& placement) override {
        return shell::resize_cockpit(ctx_, width, height, placement);
    }
    Result<void> resize_mini_cockpit(double width) override { return shell::resize_mini_cockpit(ctx_, width); }
    Result<void> resize_assistant(double height) override { return shell::resize_assistant(ctx_, height); }
    Result<void> apply_cockpit_pinned(bool pinned) override {
        auto cockpit = ctx_.the_app().window("cockpit");
        // A missing cockpit is success, and the asked pin state is not kept here for a later
        // window.
        if (!cockpit) return ok();
        return shell::apply_cockpit_pinned(*cockpit, pinned);
    }

private:
    SurfaceContext& ctx_;
};

// Reads the services and the identifier from the shell on each call, which is why it refers to the
// shell and not to the context.
class DesktopCommandBodies : public commands::DesktopCommands {
public:
    explicit DesktopCommandBodies(const SurfaceShell& shell) : shell_(shell) {}

    nlohmann::json send_native_notification(const std::string& title, const std::optional<std::string>& body) override {
        return shell::send_native_notification(shell_.services(), shell_.identifier(), title, body);
    }
    nlohmann::json get_autostart_state() override {
        return shell::get_autostart_state(shell_.services(), shell_.identifier());
    }
    nlohmann::json set_autostart_state(bool enabled) override {
        return shell::set_autostart_state(shell_.services(), shell_.identifier(), enabled);
    }
    Result<void> open_external_url(const std::string& url) override {
        return shell::open_external_url(shell_.services(), url);
    }
    // Takes no services argument, so the DesktopServices given to the constructor have no
    // influence on clipboard reads.
    Result<std::string> read_system_clipboard_text() override { return shell::read_system_clipboard_text(); }

private:
    const SurfaceShell& shell_;
};

}  // namespace

// Page events through whichever app is attached; the command bodies keep a
// reference to it from before the app exists.
class SurfaceShell::AttachedEventSink : public prefs::EventSink {
public:
    explicit AttachedEventSink(SurfaceContext& ctx) : ctx_(ctx) {}
    Result<void> emit(std::string_view event, std::string_view payload_json) override {
        // The pointer is read at each emit, so a sink built before attach starts working once the
        // app is set. Until then the caller gets an error instead of a null dereference.
        if (ctx_.app == nullptr) return fail(ErrorKind::Other, "the app is not running");
        return ctx_.app->emit(event, payload_json);
    }

private:
    SurfaceContext& ctx_;
};

// The member order matters: identifier_ is declared before services_, so it is already built when
// system_desktop_services reads it. The parameter has been moved from by then and must not be used
// in its place.
SurfaceShell::SurfaceShell(std::string identifier, std::optional<DesktopServices> services)
    : identifier_(std::move(identifier)),
      services_(services ? std::move(*services) : system_desktop_services(identifier_, "Vexa-Monitor")) {
    // The lambda owns a copy of the identifier, so copies of this function do not depend on the
    // shell's own string.
    ctx_.app_data_dir = [id = identifier_] { return ensure_app_data_dir(id); };
    ctx_.local_token = [] { return local_token(); };
    ctx_.navigation = make_navigation_guard(AppOrigins{});
    ctx_.main_navigation = make_main_navigation_guard(AppOrigins{});
    ctx_.main_downloads = make_page_download_handler(AppOrigins{});
    // The test shell prints to a file the desktop tests can read; no dialog waits for a click.
    ctx_.main_print = make_page_print_handler(context::is_isolated_test_identity(identifier_) ? PrintTarget::PdfFile
                                                                                              : PrintTarget::Dialog);
    // The sink refers to ctx_, while ctx_.events points back at the sink without owning it.
    // Copying the shell would leave both aimed at the old object, which the deleted copy
    // operations rule out.
    events_ = std::make_unique<AttachedEventSink>(ctx_);
    ctx_.events = events_.get();
}

// Defined here because destroying the unique_ptr needs the complete AttachedEventSink, which the
// header only declares.
SurfaceShell::~SurfaceShell() = default;

void SurfaceShell::attach(platform::App& app) { ctx_.app = &app; }

std::unique_ptr<StartupSteps> SurfaceShell::make_startup_steps() {
    return std::make_unique<SurfaceStartupSteps>(ctx_, identifier_);
}

// The events pointer can be dereferenced because the constructor has set it. Each call builds a
// new set of bodies, all tied to this shell's context and sink.
ShellCommandBodies SurfaceShell::make_command_bodies() {
    ShellCommandBodies out;
    out.shared_state = std::make_unique<ShellSharedStateCommands>(ctx_.app_data_dir, *ctx_.events);
    out.surfaces = std::make_unique<SurfaceCommandBodies>(ctx_);
    out.desktop = std::make_unique<DesktopCommandBodies>(*this);
    return out;
}

}  // namespace vexa::shell
