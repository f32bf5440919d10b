/*
 * Reads the kernel's running totals for disk writes and CPU time, along with the dirty memory of
 * the moment, and turns two samples into figures for the time between them. machine_between
 * subtracts unsigned totals, so `from` must be the earlier sample. settle_machine flushes pending
 * writes, then compares samples about a second apart until one window is quiet or the limit has
 * passed.
 */
#include "bench/machine_state.hpp"

#include "bench/proc_tree.hpp"

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace bench {
namespace {

constexpr double kQuietWrittenMib = 8;  // in the one second waited
constexpr double kQuietDirtyMib = 128;

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The whole disks: /sys/block lists no partitions. Loop, RAM and
// compressed-RAM devices are left out: what they write reaches a disk, if at
// all, through that disk's own line.
std::set<std::string> whole_disks() {
    std::set<std::string> names;
    std::error_code ec;
    // With the error_code, a folder that cannot be opened gives an empty set and no exception;
    // sectors_written then finds no disk and returns 0.
    for (const auto& entry : std::filesystem::directory_iterator("/sys/block", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("loop") || name.starts_with("ram") || name.starts_with("zram")) continue;
        names.insert(name);
    }
    return names;
}

// /proc/diskstats: major minor name, then reads completed, reads merged,
// sectors read, ms reading, writes completed, writes merged, sectors written.
std::uint64_t sectors_written(const std::string& diskstats, const std::set<std::string>& disks) {
    std::uint64_t total = 0;
    std::istringstream lines(diskstats);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        unsigned major = 0, minor = 0;
        std::string name;
        std::uint64_t value[7] = {};
        if (!(fields >> major >> minor >> name) || !disks.contains(name)) continue;
        bool complete = true;
        // For "8 0 sda 10 0 80 5 20 0 640" the seven values end in 640, the sectors written. A
        // line that breaks off earlier adds nothing.
        for (auto& v : value) complete = complete && static_cast<bool>(fields >> v);
        if (complete) total += value[6];
    }
    return total;
}

std::uint64_t meminfo_kib(const std::string& meminfo, const std::string& field) {
    // The newline in front ties the name to the start of a line; the caller puts one before the
    // text so that the first line can match too.
    const auto at = meminfo.find("\n" + field + ":");
    if (at == std::string::npos) return 0;
    // Skips newline, name and colon: 5 + 2 = 7 characters for "Dirty". stoull passes over the
    // blanks and stops at the unit, so "   132 kB" gives 132.
    return std::stoull(meminfo.substr(at + field.size() + 2));
}

double seconds_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

std::optional<MachineSample> sample_machine() {
    MachineSample s;
    s.at = std::chrono::steady_clock::now();
    s.sectors_written = sectors_written(read_text("/proc/diskstats"), whole_disks());
    // The first line of /proc/stat: "cpu" user nice system idle iowait irq softirq steal ...
    std::istringstream cpu(read_text("/proc/stat"));
    std::string label;
    if (!(cpu >> label) || label != "cpu") return std::nullopt;
    std::uint64_t value = 0;
    // Stops after eight fields, because the guest times that follow are already counted in user
    // and nice. Fields 3 and 4, idle and iowait, count in the total but not as busy.
    for (int field = 0; cpu >> value && field < 8; ++field) {
        s.cpu_all_ticks += value;
        if (field != 3 && field != 4) s.cpu_busy_ticks += value;
    }
    s.dirty_kib = meminfo_kib("\n" + read_text("/proc/meminfo"), "Dirty");
    return s;
}

MachineWindow machine_between(const MachineSample& from, const MachineSample& to) {
    MachineWindow w;
    w.seconds = seconds_between(from.at, to.at);
    // The kernel counts these sectors as 512 bytes whatever the disk's own sector size, so 2048 of
    // them make 1 MiB.
    w.written_mib = static_cast<double>(to.sectors_written - from.sectors_written) * 512 / (1024.0 * 1024.0);
    const auto all = to.cpu_all_ticks - from.cpu_all_ticks;
    w.cpu_busy_percent = all ? static_cast<double>(to.cpu_busy_ticks - from.cpu_busy_ticks) * 100.0 / all : 0;
    // In % of one core, so it can pass 100: 150 busy ticks in one second at 100 ticks per second
    // are 150 %, which on four CPUs is about 37.5 % of the whole machine.
    w.cpu_busy_core_percent = w.seconds > 0 ? static_cast<double>(to.cpu_busy_ticks - from.cpu_busy_ticks) * 100.0 /
                                                  static_cast<double>(ticks_per_second()) / w.seconds
                                            : 0;
    w.dirty_mib = static_cast<double>(to.dirty_kib) / 1024.0;
    return w;
}

nlohmann::json machine_json(const MachineWindow& w) {
    return {{"seconds", w.seconds},
            {"written_mib", w.written_mib},
            {"cpu_busy_percent", w.cpu_busy_percent},
            {"dirty_mib", w.dirty_mib}};
}

Settling settle_machine(std::chrono::seconds limit) {
    Settling out;
    const auto start = std::chrono::steady_clock::now();
    ::sync();
    const auto synced = std::chrono::steady_clock::now();
    out.sync_seconds = seconds_between(start, synced);
    // The limit runs from the end of the sync, whose own time is reported apart. It is tested only
    // after a window, so even a limit of 0 measures one second.
    const auto until = synced + limit;
    auto before = sample_machine();
    while (before) {
        // A window of one second: quiet is a state that lasts, not an instant.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto after = sample_machine();
        if (!after) break;
        out.last = machine_between(*before, *after);
        out.quiet = out.last.written_mib <= kQuietWrittenMib && out.last.dirty_mib <= kQuietDirtyMib;
        if (out.quiet || after->at >= until) break;
        // The next window starts where this one ended, so no write falls between two windows.
        before = after;
    }
    out.waited_seconds = seconds_between(synced, std::chrono::steady_clock::now());
    return out;
}

std::string settling_text(const Settling& s) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "the machine before the start-up rounds: pending writes flushed in %.1f s, then %s after %.0f s "
                  "(last second: %.1f MiB written, %.0f MiB dirty, CPUs %.0f %% busy)",
                  s.sync_seconds, s.quiet ? "quiet" : "still NOT quiet", s.waited_seconds, s.last.written_mib,
                  s.last.dirty_mib, s.last.cpu_busy_percent);
    return text;
}

}  // namespace bench
