// Where the lower layers send launcher-log lines. The shell installs the real
// launcher log at start; until then (and in tests that install nothing) lines
// go to standard error. Keeping only the sink here lets the backend
// supervision log without depending on the shell.
#pragma once

#include <functional>
#include <string_view>

namespace vexa::app_state {

using LauncherLogSink = std::function<void(std::string_view message)>;

// Replaces the sink; an empty function restores the standard-error default.
// Install it before other threads start logging.
void set_launcher_log_sink(LauncherLogSink sink);

// Appends one line (without its line feed) to the launcher log. Never fails.
void launcher_log(std::string_view message);

}  // namespace vexa::app_state
