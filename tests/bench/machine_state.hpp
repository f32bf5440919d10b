// The machine around a timed start: what its disks write and how busy its
// CPUs are, system-wide. A start of the app waits on disk flushes the bare
// program never makes (the backend creating its store, the engine's storage
// files, the shell's preference files), so a start timed while something
// else floods the disk with writes (a build that just ended, a test run)
// times that disk rather than the app, and its figure cannot be compared
// with the bare program's. The start-up rounds therefore flush what is
// pending and wait, within a bound, for the disk to calm first, and keep the
// machine's figures beside each start so a disturbed one shows.
#pragma once

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace bench {

// Counters read at one moment.
struct MachineSample {
    std::chrono::steady_clock::time_point at;
    std::uint64_t sectors_written = 0;  // 512-byte sectors, summed over the whole disks
    std::uint64_t cpu_busy_ticks = 0;   // every CPU, neither idle nor waiting for I/O
    std::uint64_t cpu_all_ticks = 0;
    std::uint64_t dirty_kib = 0;  // page cache waiting to be written
};

// What happened between two samples.
struct MachineWindow {
    double seconds = 0;
    double written_mib = 0;
    double cpu_busy_percent = 0;       // of all CPUs together
    double cpu_busy_core_percent = 0;  // the same busy time, in % of one CPU
    double dirty_mib = 0;              // at the window's end
};

std::optional<MachineSample> sample_machine();
MachineWindow machine_between(const MachineSample& from, const MachineSample& to);
nlohmann::json machine_json(const MachineWindow& window);

struct Settling {
    double sync_seconds = 0;    // flushing what was pending
    double waited_seconds = 0;  // then waiting for a quiet second
    bool quiet = false;         // false: the bound came first
    MachineWindow last;         // the last second waited
};

// Flushes every pending write, then waits, at most `limit`, for one second in
// which the disks write little and little is left dirty.
Settling settle_machine(std::chrono::seconds limit);
std::string settling_text(const Settling& settling);

}  // namespace bench
