// A page-command handler that knows only the shell core's commands, used
// until the full command table is wired into the entry. Arguments arrive as
// a JSON object's text; a missing or mistyped argument is refused before the
// body runs.
#pragma once

#include <string>

#include "platform/bridge.hpp"

namespace platform {
class App;
}

namespace vexa::shell {

platform::CommandHandler interim_core_command_handler(platform::App* const& app, std::string data_dir);

}  // namespace vexa::shell
