/*
 * Turns a focus request into work on the UI thread and logs how it went. The API base is read on
 * the calling thread, the window is presented through a posted task, and both kinds of failure end
 * in the same log line.
 */
#include "shell/focus.hpp"

#include "app_state/api_base_state.hpp"
#include "app_state/launcher_log_sink.hpp"
#include "platform/app.hpp"
#include "shell/startup.hpp"

namespace vexa::shell {

void focus_primary_surface(platform::App& app, StartupSteps& steps, const std::function<void()>& rebroadcast_prefs) {
    auto focused = [&]() -> Result<void> {
        VEXA_ASSIGN_OR_RETURN(const std::string api_base, app_state::read_api_base());
        // Window building belongs on the UI thread; this thread only waits.
        Result<void> shown = fail(ErrorKind::Other, "the run loop has stopped");
        // The task writes to locals by reference, which works because this call waits for it.
        if (!app.post_and_wait([&] { shown = steps.present_main_window(api_base); }))
            return fail(ErrorKind::Other, "the run loop has stopped");
        return shown;
    }();
    if (focused) {
        app_state::launcher_log("Primary surface focused via relaunch/reopen signal.");
    } else {
        app_state::launcher_log("Primary surface focus failed: " + focused.error().message);
    }
    // Runs after a failed focus too; an empty function is skipped.
    if (rebroadcast_prefs) rebroadcast_prefs();
}

}  // namespace vexa::shell
