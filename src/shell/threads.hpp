// Named threads with a chosen stack size. std::thread can set neither, and
// the context-building thread needs 8 MiB while the worker threads want a
// name that shows in debuggers and /proc.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "support/result.hpp"

namespace vexa::shell {

// Starts a detached thread. stack_size 0 keeps the system default. The name
// is cut to the 15 characters the kernel keeps.
Result<void> spawn_detached_thread(const std::string& name, std::size_t stack_size, std::function<void()> body);

// Starts a thread and waits for it. An error when it could not be created.
Result<void> run_on_joined_thread(const std::string& name, std::size_t stack_size, std::function<void()> body);

}  // namespace vexa::shell
