#include "shell/launcher_log.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace

std::string format_log_line(std::uint64_t elapsed_ms, std::string_view message) {
    char digits[24];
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

std::string rotated_log_name(std::string_view file_name) {
    // The stem ends at the last dot; a leading dot starts a name, not an extension.
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(file_name) + ".prev";
    return std::string(file_name.substr(0, dot)) + ".prev" + std::string(file_name.substr(dot));
}

void rotate_log_file(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return;
    (void)::rename(path.c_str(), (folder + rotated_log_name(name)).c_str());
}

Result<UniqueFd> open_backend_log(const std::string& folder, std::string_view name) {
    const std::string path = join(folder, name);
    rotate_log_file(path);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error("open", errno));
    return fd;
}

void start_log_clock() { (void)log_clock_start(); }

std::uint64_t log_clock_elapsed_ms() {
    const auto elapsed = Clock::now() - log_clock_start();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void start_launcher_log(std::string_view identifier) {
    auto folder = ensure_app_data_dir(identifier);
    if (!folder) return;
    const std::string path = join(*folder, kLauncherLogName);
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
