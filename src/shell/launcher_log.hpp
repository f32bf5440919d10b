// launcher.log: one append-only text file in the application data folder that
// the start-up sequence, the surfaces, the tray, the shortcuts and the backend
// supervision all write to. Each line carries the milliseconds since the log
// clock started and nothing else (no date, level or thread). Every run starts
// an empty file and keeps the previous run's as launcher.prev.log.
//
// Writing never fails the caller: a missing folder or an unwritable file just
// loses the line. Each append opens, writes once and closes, so lines from
// several threads land whole and in the order of their writes without a lock.
#pragma once

#include "support/log_rotation.hpp"

#include <cstdint>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::shell {

inline constexpr std::string_view kLauncherLogName = "launcher.log";

// "[+{:>6}ms] {}\n": the elapsed milliseconds right-aligned in at least six
// columns (a longer number widens the field), then the message unchanged.
std::string format_log_line(std::uint64_t elapsed_ms, std::string_view message);

// The process-wide log clock: started once, by whichever comes first of
// start_launcher_log and the first appended line; it never restarts.
void start_log_clock();
std::uint64_t log_clock_elapsed_ms();

// Rotates the previous run's launcher.log, starts the clock and leaves an
// empty launcher.log. Called once, first thing in the set-up hook.
void start_launcher_log(std::string_view identifier);

void append_launcher_log(std::string_view identifier, std::string_view message);

}  // namespace vexa::shell
