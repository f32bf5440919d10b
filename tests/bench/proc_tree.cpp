/*
 * Reads /proc afresh on each call and keeps nothing between calls. A process can end between being
 * listed and being read; its files then read as empty text, which the parsers turn into an empty
 * optional or a skipped entry. The tree comes from one pass that maps parents to children, and the
 * memory and helper functions build on that tree. CPU times stay in clock ticks, for the caller to
 * divide by ticks_per_second().
 */
#include "bench/proc_tree.hpp"

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace bench {
namespace {

// A file that cannot be opened gives an empty string, and the callers rely on that to notice a
// process that is gone.
std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The parent pid from /proc/<pid>/stat; the name field may hold spaces and
// parentheses, so the fields are counted after the last ')'.
std::optional<pid_t> parent_of(pid_t pid) {
    const std::string stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    if (!(rest >> state >> parent)) return std::nullopt;
    return static_cast<pid_t>(parent);
}

// Matching from the newline to the colon keeps "Pss" from hitting "SwapPss" or "Pss_Dirty", but
// also means the text's first line is not searched. The + 2 steps over those two characters, and
// stoull skips the blanks and stops at the unit: "\nRss:   1234 kB" gives 1234. A missing field
// gives 0.
std::uint64_t field_kib(const std::string& text, const std::string& field) {
    const auto at = text.find("\n" + field + ":");
    if (at == std::string::npos) return 0;
    return std::stoull(text.substr(at + field.size() + 2));
}

}  // namespace

std::vector<pid_t> process_tree(pid_t root) {
    std::multimap<pid_t, pid_t> children;
    if (DIR* dir = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            // Skips entries such as "self" or "meminfo": a process's directory name is a number to
            // its last character.
            if (pid <= 0 || *end != '\0') continue;
            if (auto parent = parent_of(static_cast<pid_t>(pid))) children.emplace(*parent, static_cast<pid_t>(pid));
        }
        ::closedir(dir);
    }
    std::vector<pid_t> tree{root};
    // Breadth first, with the vector serving as both queue and result. The loop goes by index
    // because push_back may move the elements and would invalidate iterators. The root stays in
    // the list even if it has already ended.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it) tree.push_back(it->second);
    }
    return tree;
}

namespace {

// Empty when the link cannot be read, as for kernel threads, ended processes or those of another
// user.
std::string executable_of(pid_t pid) {
    std::error_code ec;
    const auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
    return ec ? std::string() : path.string();
}

}  // namespace

std::vector<pid_t> detached_helpers(pid_t root, const std::string& helper) {
    const std::string exe = executable_of(root);
    std::vector<pid_t> out;
    // Without this return, an empty path would equal the empty path of every process whose link
    // cannot be read, and those would be taken for helpers.
    if (exe.empty()) return out;
    // For a root running /opt/app/main and the helper "tool" this is /opt/app/tool.
    const std::string beside = (std::filesystem::path(exe).parent_path() / helper).string();
    const std::vector<pid_t> tree = process_tree(root);
    if (DIR* dir = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (pid <= 0 || *end != '\0') continue;
            const auto p = static_cast<pid_t>(pid);
            if (std::find(tree.begin(), tree.end(), p) != tree.end()) continue;
            const std::string its = executable_of(p);
            if (its == exe || its == beside) out.push_back(p);
        }
        ::closedir(dir);
    }
    return out;
}

std::optional<ProcessInfo> process_info(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string rollup = read_text(base + "/smaps_rollup");
    // Empty when the process has ended or its memory map may not be read, so a result always has
    // real figures behind it.
    if (rollup.empty()) return std::nullopt;
    ProcessInfo info;
    info.pid = pid;
    info.name = read_text(base + "/comm");
    while (!info.name.empty() && info.name.back() == '\n') info.name.pop_back();
    info.pss_kib = field_kib(rollup, "Pss");
    info.rss_kib = field_kib(rollup, "Rss");
    return info;
}

// Processes that end after the tree was listed are left out, so the result can be shorter than the
// tree, or empty.
std::vector<ProcessInfo> process_tree_info(pid_t root) {
    std::vector<ProcessInfo> out;
    for (pid_t pid : process_tree(root))
        if (auto info = process_info(pid)) out.push_back(std::move(*info));
    return out;
}

std::uint64_t total_pss_kib(const std::vector<ProcessInfo>& tree) {
    std::uint64_t sum = 0;
    for (const auto& p : tree) sum += p.pss_kib;
    return sum;
}

// Compares with the shortened name the kernel keeps, so a `name` of more than 15 characters finds
// nothing.
std::size_t count_named(const std::vector<ProcessInfo>& tree, const std::string& name) {
    std::size_t n = 0;
    for (const auto& p : tree) n += p.name == name ? 1 : 0;
    return n;
}

namespace {

// Field `n` (numbered as in proc(5), 3 being the state after the name) of
// the text of a stat file, a process's or a thread's. The name may hold
// spaces and parentheses, so the fields are counted from its last ')'.
std::optional<std::uint64_t> stat_field(const std::string& stat, int n) {
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream rest(stat.substr(close + 1));
    std::string skip;
    // The first word after the ')' is field 3, so for n = 14 eleven words are skipped and the
    // twelfth is read.
    for (int i = 3; i < n; ++i) rest >> skip;
    std::uint64_t value = 0;
    if (!(rest >> value)) return std::nullopt;
    return value;
}

// utime(14) + stime(15).
std::optional<std::uint64_t> stat_ticks(const std::string& stat) {
    const auto user = stat_field(stat, 14), system = stat_field(stat, 15);
    if (!user || !system) return std::nullopt;
    return *user + *system;
}

}  // namespace

std::optional<std::uint64_t> cpu_ticks(pid_t pid) {
    return stat_ticks(read_text("/proc/" + std::to_string(pid) + "/stat"));
}

// Field 22 is the start time in ticks since boot, the same scale as uptime_ticks(), so the two can
// be subtracted for an age.
std::optional<std::uint64_t> start_ticks(pid_t pid) {
    return stat_field(read_text("/proc/" + std::to_string(pid) + "/stat"), 22);
}

std::uint64_t uptime_ticks() {
    std::istringstream in(read_text("/proc/uptime"));
    double seconds = 0;
    in >> seconds;
    // The file's first number is the uptime in seconds; if it cannot be read the result is 0.
    return static_cast<std::uint64_t>(seconds * static_cast<double>(ticks_per_second()));
}

std::vector<ThreadTicks> thread_ticks(pid_t pid) {
    std::vector<ThreadTicks> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (dir == nullptr) return out;
    while (dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (tid <= 0 || *end != '\0') continue;
        const std::string stat = read_text(tasks + "/" + entry->d_name + "/stat");
        // From the first '(' to the last ')', so "12 (a (b)) S" gives the name "a (b)".
        const auto open = stat.find('('), close = stat.rfind(')');
        const auto ticks = stat_ticks(stat);
        if (!ticks || open == std::string::npos || close == std::string::npos || close < open) continue;
        out.push_back(ThreadTicks{static_cast<pid_t>(tid), stat.substr(open + 1, close - open - 1), *ticks});
    }
    ::closedir(dir);
    return out;
}

long ticks_per_second() { return ::sysconf(_SC_CLK_TCK); }

std::optional<std::uint64_t> status_kib(pid_t pid, const std::string& field) {
    const std::string text = read_text("/proc/" + std::to_string(pid) + "/status");
    // field_kib returns 0 for a missing field too; this test tells a missing field from a real
    // zero. A zombie, for one, has no VmRSS line.
    if (text.find("\n" + field + ":") == std::string::npos) return std::nullopt;
    return field_kib(text, field);
}

}  // namespace bench
