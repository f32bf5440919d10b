/*
 * Formats, timestamps and appends the launcher's log lines. Starting the log rotates the old file,
 * starts the shared clock and leaves an empty file; each append then finds the folder again, opens
 * the file, writes one line and closes it. No descriptor is kept between calls, so the clock is
 * the only shared state.
 */
#include "shell/launcher_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "shell/data_dir.hpp"

namespace vexa::shell {

namespace {

using Clock = std::chrono::steady_clock;

// A function-local static is initialised exactly once even when two threads
// reach it at the same moment.
const Clock::time_point& log_clock_start() {
    static const Clock::time_point start = Clock::now();
    return start;
}

std::string join(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // The empty test comes first because back() on an empty string is undefined.
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

std::string format_log_line(std::uint64_t elapsed_ms, std::string_view message) {
    // The largest 64-bit value has 20 digits, so the number and its terminator fit.
    char digits[24];
    // For example, 1234 gives "[+  1234ms] ", and 1234567 widens the field to seven digits.
    std::snprintf(digits, sizeof digits, "%6llu", static_cast<unsigned long long>(elapsed_ms));
    std::string line;
    line.reserve(message.size() + 32);
    line += "[+";
    line += digits;
    line += "ms] ";
    line += message;
    line += '\n';
    return line;
}

void start_log_clock() { (void)log_clock_start(); }

std::uint64_t log_clock_elapsed_ms() {
    // A steady clock keeps the offsets unaffected by changes to the system time.
    const auto elapsed = Clock::now() - log_clock_start();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void start_launcher_log(std::string_view identifier) {
    auto folder = ensure_app_data_dir(identifier);
    if (!folder) return;
    const std::string path = join(*folder, kLauncherLogName);
    // Rotation must come before the truncating open below, which would otherwise erase the
    // previous run's lines.
    rotate_log_file(path);
    start_log_clock();
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
}

void append_launcher_log(std::string_view identifier, std::string_view message) {
    auto folder = ensure_app_data_dir(identifier);
    if (!folder) return;
    UniqueFd fd(::open(join(*folder, kLauncherLogName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) return;
    const std::string line = format_log_line(log_clock_elapsed_ms(), message);
    // One write per line, so concurrent appenders never interleave inside a line.
    (void)!::write(fd.get(), line.data(), line.size());
}

}  // namespace vexa::shell
