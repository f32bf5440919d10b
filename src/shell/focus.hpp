// What a focus line from a second launch does, on the sentinel listener
// thread: bring the main window forward (creating it again if it was
// destroyed), log the outcome, and re-send the stored cockpit display
// preferences and project scope so every page shows the current ones.
#pragma once

#include <functional>

namespace platform {
class App;
}

namespace vexa::shell {

class StartupSteps;

void focus_primary_surface(platform::App& app, StartupSteps& steps, const std::function<void()>& rebroadcast_prefs);

}  // namespace vexa::shell
