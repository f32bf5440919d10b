// The app mode switch. Three modes run through every page: "live" (real
// data), "showcase" (a scripted demonstration) and "sandbox" (an editable
// one). The mode lives as currentMode in the cockpit preferences, and every
// change is announced to every page with "vexa://app-mode-changed".
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vexa::shell {

inline constexpr std::string_view kAppModeChangedEvent = "vexa://app-mode-changed";

// {"mode":"<mode>"}
std::string app_mode_changed_payload(std::string_view mode);

// What set_app_mode needs from its neighbours: the cockpit preference file
// (load or start from defaults, set currentMode, save) and the event channel.
struct AppModeIo {
    std::function<Result<void>(std::string_view mode)> store_current_mode;
    std::function<Result<void>(std::string_view event, const std::string& payload_json)> emit_to_all;
};

// Normalises, stores, then announces. A failed store answers its error and
// announces nothing; a failed announcement answers its error and leaves the
// file written.
Result<void> set_app_mode(std::string_view mode, const AppModeIo& io);

// The store step over cockpit_prefs.json in the data folder: a file that is
// absent or cannot be read or parsed gives way to the default record.
Result<void> store_current_mode_in_cockpit_prefs(const std::string& data_dir, std::string_view mode);

}  // namespace vexa::shell
