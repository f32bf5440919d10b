// Variables the framework sets in its own environment for the web engine,
// which reads them there and in the processes it starts. They carry a value
// of their own, so that a program the app opens for the user starts without
// them, while a value the user's environment held is passed on unchanged.
#pragma once

#include <vector>

namespace platform {

inline constexpr const char* kEngineVariableValue = "set-for-the-app-web-views";

// Sets `name` for the engine unless the environment already holds a value.
// Before other threads start: the environment is not guarded.
void set_engine_variable(const char* name);

// The process environment without the variables set_engine_variable set,
// null-terminated, for posix_spawn; valid while the environment is unchanged.
std::vector<char*> environment_for_user_programs();

}  // namespace platform
