/*
 * Finds which processes listen on a local port and checks whether the listener is a given backend.
 * Listener rows come from listener_rows and are filtered to sockets that can take an IPv4 loopback
 * connection; their inodes are matched against the descriptor links under /proc, and processes
 * sharing a socket are reduced to their roots. The ownership check and the inspection both build
 * on read_local_listener_pids. Nothing is cached, so each answer describes a moment that may
 * already have passed, which is why the ownership check reads the owners twice.
 */
#include "windows_runtime/listeners.hpp"

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <map>

#include "support/ascii.hpp"
#include "support/atomic_file.hpp"
#include "windows_runtime/launch_description.hpp"
#include "windows_runtime/listening_sockets.hpp"
#include "windows_runtime/pidfd_calls.hpp"
#include "windows_runtime/proc_stat.hpp"

namespace vexa::windows_runtime {

namespace {

// Process ids under /proc start at 1, so 0 cannot be mistaken for a real holder.
constexpr std::uint32_t kUnknownOwner = 0;

// The pieces are views into line and live only as long as its text. A run of blanks counts as one
// separator, so column padding yields no empty fields.
std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool parse_hex(std::string_view s, std::uint64_t& out) {
    // Sixteen hex digits fill 64 bits exactly, so the sum below cannot overflow. As an example,
    // "1F90" gives 8080.
    if (s.empty() || s.size() > 16) return false;
    out = 0;
    for (char c : s) {
        const int d = ascii_hex_value(c);
        if (d < 0) return false;
        out = out * 16 + static_cast<std::uint64_t>(d);
    }
    return true;
}

// The kernel prints each 32-bit word of the address as the in-memory value,
// so on this little-endian machine 127.0.0.1 reads 0100007F.
bool accepts_ipv4_loopback(std::string_view address, bool ipv6) {
    if (!ipv6) return address == "00000000" || address == "0100007F";
    // The same word order explains the mapped forms: the bytes 00 00 FF FF of the third word read
    // FFFF0000. An IPv6-only address such as ::1 is not listed, because it takes no IPv4
    // connection.
    return address == "00000000000000000000000000000000" ||  // [::], dual-stack unless V6ONLY
           address == "0000000000000000FFFF00000100007F" ||  // [::ffff:127.0.0.1]
           address == "0000000000000000FFFF000000000000";    // [::ffff:0.0.0.0]
}

Result<std::string> read_table(const char* path, bool optional) {
    auto text = read_file(path, 64u << 20);
    // A system without IPv6 has no tcp6 table, which counts as an empty one. Other failures stay
    // errors, since an unread table could hide a listener.
    if (!text && optional && text.error().os_code == ENOENT) return std::string();
    return text;
}

bool is_decimal(const char* s) {
    if (*s == '\0') return false;
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') return false;
    }
    return true;
}

// Maps each wanted socket inode to the processes holding it.
std::map<std::uint64_t, std::vector<pid_t>> find_socket_holders(const std::vector<std::uint64_t>& inodes) {
    std::map<std::uint64_t, std::vector<pid_t>> holders;
    if (inodes.empty()) return holders;
    std::vector<std::string> wanted;
    for (auto inode : inodes) wanted.push_back("socket:[" + std::to_string(inode) + "]");
    DIR* proc = ::opendir("/proc");
    // With an empty map the caller counts every wanted socket as having an unknown owner, not as
    // absent.
    if (proc == nullptr) return holders;
    while (dirent* entry = ::readdir(proc)) {
        // Only the numeric names are processes; "self" would lead to this process a second time.
        if (!is_decimal(entry->d_name)) continue;
        std::string fd_dir = std::string("/proc/") + entry->d_name + "/fd";
        DIR* fds = ::opendir(fd_dir.c_str());
        if (fds == nullptr) continue;  // gone, or not ours to read: its sockets stay unowned
        pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        while (dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.') continue;
            // The longest socket link, "socket:[" with 20 digits and "]", has 29 characters, so it
            // is not cut. readlinkat adds no NUL, hence the view built from n.
            char target[64];
            ssize_t n = ::readlinkat(::dirfd(fds), fd->d_name, target, sizeof target - 1);
            if (n <= 0 || std::strncmp(target, "socket:[", 8) != 0) continue;
            std::string_view link(target, static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < wanted.size(); ++i) {
                if (link == wanted[i]) {
                    auto& list = holders[inodes[i]];
                    // A process may hold the same socket under several descriptors, but is listed
                    // once.
                    if (std::find(list.begin(), list.end(), pid) == list.end()) list.push_back(pid);
                }
            }
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    return holders;
}

// Holders whose parent does not hold the socket too.
std::vector<pid_t> root_holders(const std::vector<pid_t>& holders) {
    // If 100 forked 101 and both hold the socket, only 100 is kept. Two holders that are not
    // parent and child both stay, and the port then has two owners.
    std::vector<pid_t> roots;
    for (pid_t pid : holders) {
        ProcStat stat;
        // A process whose stat cannot be read counts as a root, so doubt adds an owner instead of
        // hiding one.
        bool parent_holds =
            read_proc_stat(pid, stat) && std::find(holders.begin(), holders.end(), stat.ppid) != holders.end();
        if (!parent_holds) roots.push_back(pid);
    }
    // The stats are read one after another while processes come and go, so every holder may seem
    // to have a holding parent. The lowest id then keeps the result from being empty.
    if (roots.empty() && !holders.empty()) roots.push_back(*std::min_element(holders.begin(), holders.end()));
    std::sort(roots.begin(), roots.end());
    return roots;
}

// The kernel's listener list when it answers; else the /proc tables, whose
// reading costs a walk over every connection of the machine.
Result<std::vector<ListenerRow>> listener_rows(std::uint16_t port) {
    // A failure here only selects the tables, and its error is dropped. These rows are already
    // narrowed to listeners on the port while the table rows are not, so the caller filters both
    // alike.
    if (auto asked = read_listening_sockets(port)) return asked;
    VEXA_ASSIGN_OR_RETURN(std::string v4, read_table("/proc/net/tcp", false));
    VEXA_ASSIGN_OR_RETURN(std::string v6, read_table("/proc/net/tcp6", true));
    auto rows = parse_tcp_table(v4, false);
    for (const auto& row : parse_tcp_table(v6, true)) rows.push_back(row);
    return rows;
}

void append_unique(std::vector<std::uint32_t>& ids, std::uint32_t id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

std::vector<ListenerRow> parse_tcp_table(std::string_view text, bool ipv6) {
    std::vector<ListenerRow> rows;
    bool header = true;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (header) {
            header = false;
            continue;
        }
        // Field 1 is the local address and port, 3 the state and 9 the inode. "0100007F:1F90" with
        // state "0A" becomes a loopback listener on port 8080.
        auto fields = split_blanks(line);
        if (fields.size() < 10) continue;
        auto colon = fields[1].find(':');
        if (colon == std::string_view::npos) continue;
        std::uint64_t port = 0, state = 0, inode = 0;
        if (!parse_hex(fields[1].substr(colon + 1), port) || port > 65535) continue;
        if (!parse_hex(fields[3], state)) continue;
        // stoull throws on text that does not start with a number, so a malformed inode has to be
        // caught beforehand.
        bool digits = !fields[9].empty() &&
                      std::all_of(fields[9].begin(), fields[9].end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits) continue;
        inode = std::stoull(std::string(fields[9]));
        ListenerRow row;
        row.listening = state == 0x0A;
        row.loopback_or_wildcard = accepts_ipv4_loopback(fields[1].substr(0, colon), ipv6);
        row.port = static_cast<std::uint16_t>(port);
        row.inode = inode;
        rows.push_back(row);
    }
    return rows;
}

Result<std::vector<std::uint32_t>> read_local_listener_pids(std::string_view host, std::uint16_t port) {
    if (host != "127.0.0.1" && host != "localhost")
        return fail(ErrorKind::Other, "only local IPv4 listener inspection is supported");
    VEXA_ASSIGN_OR_RETURN(auto rows, listener_rows(port));
    std::vector<std::uint64_t> inodes;
    for (const auto& row : rows) {
        if (row.listening && row.loopback_or_wildcard && row.port == port &&
            std::find(inodes.begin(), inodes.end(), row.inode) == inodes.end())
            inodes.push_back(row.inode);
    }
    auto holders = find_socket_holders(inodes);
    std::vector<std::uint32_t> ids;
    for (auto inode : inodes) {
        auto it = holders.find(inode);
        // Inode 0 identifies no particular socket, so it is reported as unknown whatever the
        // lookup found.
        if (it == holders.end() || inode == 0) {
            append_unique(ids, kUnknownOwner);
            continue;
        }
        for (pid_t pid : root_holders(it->second)) append_unique(ids, static_cast<std::uint32_t>(pid));
    }
    return ids;
}

Result<std::string> process_image_path_by_pid(pid_t pid) {
    if (pid <= 0) return fail(os_error("readlink", ESRCH));
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) return fail(os_error("readlink", errno));
    // readlink reports a length and adds no NUL, so the buffer is cut to that length.
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

// Places the process checks between two reads of the port's owners. A false result means a check
// did not hold, while an error means it could not be made, so a caller may take only a true value
// as proof.
Result<bool> listener_is_owned_by_backend(const BackendProcess& backend, std::string_view host, std::uint16_t port,
                                          std::uint32_t expected_pid) {
    VEXA_ASSIGN_OR_RETURN(auto first, read_local_listener_pids(host, port));
    // The test against kUnknownOwner keeps an expected id of 0 from matching a socket whose holder
    // was not found.
    if (first.size() != 1 || first[0] != expected_pid || expected_pid == kUnknownOwner) return false;
    const pid_t pid = static_cast<pid_t>(expected_pid);
    int fd = sys_pidfd_open(pid);
    if (fd < 0) return fail(os_error("pidfd_open", errno));
    // The pidfd stays tied to this one process even if its number is reused. The exit test below
    // therefore shows that the stat was not read from a later process with the same id.
    UniqueFd pinned(fd);
    ProcStat stat;
    if (!read_proc_stat(pid, stat)) return fail(os_error("read /proc stat", ESRCH));
    if (stat.session != backend.job.session_id() || !backend.job.valid()) return false;
    if (has_ended(stat) || pidfd_has_exited(pinned.get())) return false;
    VEXA_ASSIGN_OR_RETURN(std::string image, process_image_path_by_pid(pid));
    VEXA_ASSIGN_OR_RETURN(std::string canonical, canonical_path(image));
    // Only one side is resolved here, so backend.executable_path must already be canonical to
    // match.
    if (std::filesystem::path(canonical) != backend.executable_path) return false;
    // The socket may have changed hands during the checks, so the same process must still be its
    // one owner.
    VEXA_ASSIGN_OR_RETURN(auto second, read_local_listener_pids(host, port));
    return second.size() == 1 && second[0] == expected_pid;
}

ListenerInspection inspect_port_listeners(std::string_view host, std::uint16_t port) {
    ListenerInspection out;
    auto ids = read_local_listener_pids(host, port);
    if (!ids) {
        out.error = ids.error().message;
        return out;
    }
    for (std::uint32_t id : *ids) {
        if (id == kUnknownOwner) {
            // Descriptions gathered so far are dropped, so that a caller does not get a partial
            // list beside an error.
            out.listeners.clear();
            out.error = "listener owner could not be read";
            return out;
        }
        auto image = process_image_path_by_pid(static_cast<pid_t>(id));
        if (!image) {
            out.listeners.clear();
            out.error = image.error().message;
            return out;
        }
        ListenerProcess info;
        info.pid = std::to_string(id);
        info.image_path = *image;
        info.process_name = std::filesystem::path(*image).filename().string();
        out.listeners.push_back(std::move(info));
    }
    return out;
}

}  // namespace vexa::windows_runtime
