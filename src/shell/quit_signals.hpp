// SIGTERM, SIGINT and SIGHUP end the app the way the tray's Quit does, so the
// backend tree is stopped and confirmed before the process leaves, and the
// exit code is 0. The handler only writes a byte to a close-on-exec pipe; a
// watcher thread turns it into the caller's action (an exit request).
#pragma once

#include <functional>

#include "support/result.hpp"

namespace vexa::shell {

// Installs the handlers once per process; on_signal runs on the watcher
// thread for every signal received.
Result<void> install_quit_signals(std::function<void()> on_signal);

}  // namespace vexa::shell
