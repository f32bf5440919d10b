// The job keeper program (vexa-job-keeper), installed beside the shell's
// executable: how the shell starts it and what it holds. A small program of
// its own rather than a fork of the shell, so that it keeps none of the
// shell's memory.
//
//   vexa-job-keeper SESSION
//   descriptor 0: the read end of the owner's pipe; end-of-file means the
//                 owner let go of the job or died, and the keeper then kills
//                 every process of the session and ends
//   descriptor 1: the report pipe; the keeper writes kChildReady once it
//                 holds the job, then lets go of it (/dev/null takes its place)
//   descriptor 2: /dev/null
// It holds no other descriptor and leads a session of its own.
#pragma once

namespace vexa::windows_runtime {

constexpr const char* kJobKeeperProgram = "vexa-job-keeper";
constexpr int kKeeperWatchFd = 0;
constexpr int kKeeperReportFd = 1;
constexpr int kKeeperNullFd = 2;

}  // namespace vexa::windows_runtime
