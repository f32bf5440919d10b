/*
 * Answers questions about processes from /proc, with fixed stack buffers and raw descriptors.
 * read_proc_stat builds the path, reads the file and hands the bytes to parse_proc_stat, whose
 * index read_number moves from field to field. for_each_proc_pid lists the directory and passes
 * numeric names to a visitor, which may itself call read_proc_stat while the listing is open.
 * Nothing pins a process here, so an id may already be gone when the visitor gets it.
 */
#include "windows_runtime/proc_stat.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <cerrno>

namespace vexa::windows_runtime {

namespace {

// Reads a decimal (optionally negative) number at text[i], skipping one blank first.
bool read_number(const char* text, std::size_t length, std::size_t& i, long& out) {
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && text[i] == '-') {
        negative = true;
        ++i;
    }
    // A lone '-' or the end of the text fails here, before out is written.
    if (i >= length || text[i] < '0' || text[i] > '9') return false;
    long value = 0;
    while (i < length && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
    out = negative ? -value : value;
    return true;
}

// Writes "/proc/<pid>/stat" into buf without snprintf.
void stat_path(pid_t pid, char (&buf)[40]) {
    const char prefix[] = "/proc/";
    std::size_t n = 0;
    for (char c : prefix) {
        // The loop also sees the array's terminator, which would cut the path short if copied.
        if (c == '\0') break;
        buf[n++] = c;
    }
    // Digits come lowest first: pid 4711 is stored as 1174 and copied out backwards. At most 6 +
    // 16 + 6 bytes are written, which fits the 40 of buf.
    char digits[16];
    std::size_t d = 0;
    unsigned long v = static_cast<unsigned long>(pid);
    do {
        digits[d++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && d < sizeof digits);
    while (d > 0) buf[n++] = digits[--d];
    const char suffix[] = "/stat";
    for (char c : suffix) buf[n++] = c;  // copies the terminator too
}

}  // namespace

bool parse_proc_stat(const char* text, std::size_t length, ProcStat& out) {
    // length doubles as "no ')' found". In "7 (a) b) S 1 7 7" the backward scan stops at the
    // second ')', giving state S, ppid 1 and session 7.
    std::size_t close = length;
    for (std::size_t i = length; i > 0; --i) {
        if (text[i - 1] == ')') {
            close = i - 1;
            break;
        }
    }
    if (close == length) return false;
    std::size_t i = close + 1;
    while (i < length && text[i] == ' ') ++i;
    if (i >= length) return false;
    out.state = text[i++];
    long ppid = 0, pgrp = 0, session = 0;
    if (!read_number(text, length, i, ppid)) return false;
    // Read only to move i past it to the session.
    if (!read_number(text, length, i, pgrp)) return false;
    if (!read_number(text, length, i, session)) return false;
    out.ppid = static_cast<pid_t>(ppid);
    out.session = static_cast<pid_t>(session);
    return true;
}

bool read_proc_stat(pid_t pid, ProcStat& out) {
    char path[40];
    stat_path(pid, path);
    int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
    if (fd < 0) return false;
    char buf[2048];
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf + total, sizeof buf - total);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        // The wanted fields stand near the start, so text beyond the buffer is not needed.
        if (total == sizeof buf) break;
    }
    ::close(fd);  // raw: this runs where no owner object may be used
    return total > 0 && parse_proc_stat(buf, total, out);
}

bool for_each_proc_pid(PidVisitor visit, void* context) {
    int fd = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, "/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd < 0) return false;
    alignas(8) char buf[8192];
    bool keep_going = true;
    while (keep_going) {
        long n = ::syscall(SYS_getdents64, fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (long offset = 0; offset < n && keep_going;) {
            // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name
            unsigned short reclen = 0;
            // The name starts at 16 + 2 + 1 = 19, straight after the type byte.
            __builtin_memcpy(&reclen, buf + offset + 16, sizeof reclen);
            const char* name = buf + offset + 19;
            long value = 0;
            bool numeric = name[0] != '\0';
            for (const char* p = name; *p != '\0'; ++p) {
                if (*p < '0' || *p > '9') {
                    numeric = false;
                    break;
                }
                value = value * 10 + (*p - '0');
            }
            // A name such as "self" is not numeric and is skipped. A false from the visitor ends
            // both loops, and the descriptor is still closed.
            if (numeric && value > 0) keep_going = visit(static_cast<pid_t>(value), context);
            offset += reclen;
        }
    }
    ::close(fd);
    return true;
}

}  // namespace vexa::windows_runtime
