// The pidfd system calls, one line deep, as raw calls (usable after fork).
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace vexa::windows_runtime {

inline int sys_pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

inline int sys_pidfd_send_signal(int pidfd, int signal) {
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

// waitid(P_PIDFD, ...); 3 is P_PIDFD, which older headers lack.
inline int sys_waitid_pidfd(int pidfd, siginfo_t* info, int options) {
    return static_cast<int>(::syscall(SYS_waitid, 3, pidfd, info, options, nullptr));
}

}  // namespace vexa::windows_runtime
