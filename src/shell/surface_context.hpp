// What every surface routine needs: the app (attached once it exists), the
// application data folder for the preference files, the local token for the
// start-up scripts, the navigation guard and where page events go. One per
// process; window-event handlers keep a reference to it, so it lives as long
// as the process.
#pragma once

#include <functional>
#include <string>

#include "platform/downloads.hpp"
#include "platform/navigation.hpp"
#include "prefs/event_sink.hpp"
#include "support/result.hpp"

namespace platform {
class App;
}

namespace vexa::shell {

struct SurfaceContext {
    platform::App* app = nullptr;                       // set before any routine runs
    std::function<Result<std::string>()> app_data_dir;  // names (and creates) the data folder
    std::function<std::string()> local_token;           // empty: no token line
    platform::NavigationHandler navigation;
    // The main window's navigation guard, downloads and printing.
    platform::NavigationHandler main_navigation;
    platform::DownloadHandler main_downloads;
    platform::PrintHandler main_print;
    prefs::EventSink* events = nullptr;  // page events to every window

    platform::App& the_app() const { return *app; }
};

// Re-sends the stored display preferences and project scope; failures dropped.
void rebroadcast_cockpit_prefs(SurfaceContext& ctx);

}  // namespace vexa::shell
