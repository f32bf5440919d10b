// What the page commands need of the shell core: the app mode, background
// monitoring and the assistant context, the shared state every window reads.
// The command table binds a page's arguments and then calls one of these on
// the UI thread; a failure's message reaches the page unchanged as the
// command's rejection.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::commands {

class SharedStateCommands {
public:
    virtual ~SharedStateCommands() = default;

    virtual Result<void> set_app_mode(const std::string& mode) = 0;
    virtual Result<void> set_background_monitoring(bool enabled) = 0;
    virtual Result<void> set_assistant_context_snapshot(const nlohmann::json& snapshot) = 0;
    // null before the first snapshot.
    virtual Result<nlohmann::json> load_assistant_context_snapshot() = 0;
};

}  // namespace vexa::commands
