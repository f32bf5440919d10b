/*
 * Builds the shell's windows with default options and brings the main one forward. The main window
 * and the prewarmed pages share one set of options, including a script that gives the page its API
 * base and token; prewarming only adds hidden visibility. A window that already exists is reused,
 * and its script is not rebuilt for a new API base.
 */
#include "shell/plain_startup_steps.hpp"

#include <nlohmann/json.hpp>

#include "shell/local_token.hpp"
#include "shell/shell_state.hpp"

namespace vexa::shell {

namespace {

std::string page_for(std::string_view label) {
    if (label == "main") return "/index.html";
    return "/" + std::string(label) + ".html";
}

platform::WindowOptions plain_window(std::string_view label, const std::string& api_base) {
    platform::WindowOptions options;
    options.label = std::string(label);
    options.url = page_for(label);
    options.title = "Vexa-Monitor";
    options.inner_size = platform::LogicalSize{1280, 820};
    options.startup_scripts.push_back(page_globals_script(api_base, local_token()));
    return options;
}

}  // namespace

std::string page_globals_script(const std::string& api_base, const std::string& token) {
    // JSON encoding supplies the quotes and escapes, so a quote or backslash in the value cannot
    // end the script's string early.
    std::string script = "window.__VEXA_API_BASE = " + nlohmann::json(api_base).dump() + ";";
    if (!token.empty()) script += "\nwindow.__VEXA_LOCAL_TOKEN = " + nlohmann::json(token).dump() + ";";
    return script;
}

Result<void> present_plain_main_window(platform::App& app, const std::string& api_base) {
    auto window = app.window("main");
    if (!window) {
        VEXA_ASSIGN_OR_RETURN(platform::WindowRef created, app.create_window(plain_window("main", api_base)));
        // The handler holds the app by reference, so the app must outlive the window.
        VEXA_TRY(created.on_event([&app](platform::WindowRef& self, platform::WindowEvent& event) {
            if (event.kind != platform::WindowEventKind::CloseRequested) return;
            // Read at every close request, so a changed setting applies to a window that is
            // already open.
            if (background_monitoring_state().enabled()) {
                // Without this the close would go ahead, and there would be no window left to show
                // again.
                event.prevent_close();
                (void)self.hide();
                return;
            }
            app.request_exit(0);
        }));
        window = created;
    }
    // A failed query counts as not minimized, and the window is still shown and focused.
    if (auto minimized = window->is_minimized(); minimized && *minimized) VEXA_TRY(window->unminimize());
    VEXA_TRY(window->show());
    VEXA_TRY(window->focus());
    return ok();
}

Result<void> PlainStartupSteps::present_main_window(const std::string& api_base) {
    return present_plain_main_window(app_, api_base);
}

std::optional<std::string> PlainStartupSteps::prewarm_surface(std::string_view label, const std::string& api_base) {
    // An existing window counts as success: no value means no error, while a returned string is
    // the failure message.
    if (app_.window(label)) return std::nullopt;
    platform::WindowOptions options = plain_window(label, api_base);
    options.visibility = platform::Visibility::Hidden;
    if (auto created = app_.create_window(std::move(options)); !created) return created.error().message;
    return std::nullopt;
}

}  // namespace vexa::shell
