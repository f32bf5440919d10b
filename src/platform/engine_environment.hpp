// Variables the framework sets in its own environment for the web engine and
// its toolkit, which read them there and in the processes they start. They
// carry a value of their own, so that a program the app opens for the user
// starts without them, while a value the user's environment held is passed
// on unchanged.
#pragma once

#include <vector>

namespace platform {

inline constexpr const char* kEngineVariableValue = "set-for-the-app-web-views";

// Sets `name` for the engine unless the environment already holds a value:
// to the marker alone, or to `setting` with the marker as a further list item,
// for a variable its reader takes as a list of words and that skips a word it
// does not know. Before other threads start: the environment is not guarded.
void set_engine_variable(const char* name, const char* setting = nullptr);

// The process environment without the variables set_engine_variable set,
// null-terminated, for posix_spawn; valid while the environment is unchanged.
std::vector<char*> environment_for_user_programs();

}  // namespace platform
