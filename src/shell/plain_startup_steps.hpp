// The start-up steps as far as the shell core needs them: the main window and
// the five pages built hidden, each with the API base and the local token in
// a start-up script. The surface catalogue (sizes, placement, per-surface
// scripts and handlers), the tray and the shortcuts replace this with their
// own StartupSteps.
#pragma once

#include <string>

#include "platform/app.hpp"
#include "shell/startup.hpp"

namespace vexa::shell {

class PlainStartupSteps : public StartupSteps {
public:
    explicit PlainStartupSteps(platform::App& app) : app_(app) {}

    Result<void> present_main_window(const std::string& api_base) override;
    std::optional<std::string> prewarm_surface(std::string_view label, const std::string& api_base) override;
    void create_tray() override {}
    void register_global_shortcuts() override {}

private:
    platform::App& app_;
};

// Creates the main window when it does not exist, then restores, shows and
// focuses it. Closing it ends the app unless background monitoring is on, in
// which case it only hides.
Result<void> present_plain_main_window(platform::App& app, const std::string& api_base);

// window.__VEXA_API_BASE and, when a token exists, window.__VEXA_LOCAL_TOKEN.
std::string page_globals_script(const std::string& api_base, const std::string& token);

}  // namespace vexa::shell
