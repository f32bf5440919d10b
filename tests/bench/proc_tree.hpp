// Reading what the kernel knows about a process and its descendants: the
// tree itself, proportional set size (shared pages split among the sharers,
// so a tree's PSS adds up without double counting), resident size and CPU.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct ProcessInfo {
    pid_t pid = 0;
    std::string name;  // /proc/<pid>/comm (at most 15 characters)
    std::uint64_t pss_kib = 0;
    std::uint64_t rss_kib = 0;
};

// `root` and every process below it, root first.
std::vector<pid_t> process_tree(pid_t root);
// Every process outside `root`'s tree whose executable is `root`'s own or
// `helper` beside it: the helpers a program starts and detaches (reparented
// to init). A detached fork's pages are largely the program's own, shared
// copy-on-write, so leaving it out would also shrink the tree's share of
// those pages.
std::vector<pid_t> detached_helpers(pid_t root, const std::string& helper);
std::optional<ProcessInfo> process_info(pid_t pid);
std::vector<ProcessInfo> process_tree_info(pid_t root);
std::uint64_t total_pss_kib(const std::vector<ProcessInfo>& tree);
std::size_t count_named(const std::vector<ProcessInfo>& tree, const std::string& name);

// utime + stime in clock ticks, and the ticks per second.
std::optional<std::uint64_t> cpu_ticks(pid_t pid);
// When the process started, and the time now, in clock ticks after boot.
std::optional<std::uint64_t> start_ticks(pid_t pid);
std::uint64_t uptime_ticks();

// One thread's name (its comm) and utime + stime in clock ticks.
struct ThreadTicks {
    pid_t tid = 0;
    std::string name;
    std::uint64_t ticks = 0;
};
std::vector<ThreadTicks> thread_ticks(pid_t pid);
long ticks_per_second();
// VmRSS and VmHWM from /proc/<pid>/status, in KiB.
std::optional<std::uint64_t> status_kib(pid_t pid, const std::string& field);

}  // namespace bench
