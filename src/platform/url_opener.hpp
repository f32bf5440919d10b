// Opens a URL with the desktop's handler: `xdg-open <url>` started with an
// argument vector through posix_spawnp (never a shell, so no character of the
// URL is interpreted), then waited for within a bound. A child still running
// at the bound is killed and reported as timed out, or, with
// AtTimeout::LeaveRunning, left to finish on its own (reaped by a detached
// thread) and reported as timed out.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace platform {

enum class OpenerEndKind { Exited, Signalled, TimedOut };

struct OpenerEnd {
    OpenerEndKind kind = OpenerEndKind::Exited;
    int value = 0;  // exit code, or signal number
};

enum class AtTimeout { Kill, LeaveRunning };

struct UrlOpener {
    std::string program = "xdg-open";  // looked up on PATH
    std::chrono::milliseconds timeout{10000};
    AtTimeout at_timeout = AtTimeout::Kill;
};

// Fails (Os, "posix_spawnp: <errno text>") only when the child cannot start.
Result<OpenerEnd> open_url(std::string_view url, const UrlOpener& opener = {});

}  // namespace platform
