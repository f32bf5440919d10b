// Reading /proc with system calls only: no allocation and no locks, so the
// same code serves normal callers and a child between fork and exec (the
// job keeper), where a multi-threaded parent makes anything else unsafe.
#pragma once

#include <sys/types.h>
#include <cstddef>

namespace vexa::windows_runtime {

struct ProcStat {
    char state = '?';
    pid_t ppid = 0;
    pid_t session = 0;
};

// Parses the text of /proc/PID/stat ("pid (comm) S ppid pgrp session ...");
// the command name may hold blanks and parentheses, so fields are read after
// the last ')'.
bool parse_proc_stat(const char* text, std::size_t length, ProcStat& out);

// Reads and parses /proc/PID/stat; false when the process is gone or unreadable.
bool read_proc_stat(pid_t pid, ProcStat& out);

// A zombie or dead process has ended: it runs nothing and holds nothing.
inline bool has_ended(const ProcStat& stat) { return stat.state == 'Z' || stat.state == 'X'; }

// Calls visit(pid) for every numeric entry of /proc; stops early when visit
// answers false. Answers false when /proc cannot be listed.
using PidVisitor = bool (*)(pid_t pid, void* context);
bool for_each_proc_pid(PidVisitor visit, void* context);

}  // namespace vexa::windows_runtime
