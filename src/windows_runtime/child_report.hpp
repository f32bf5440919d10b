// What a freshly forked child tells its parent before and at exec, through
// a close-on-exec pipe: a ready byte, or a failure record naming the step
// and its errno. End-of-file with nothing read means the exec happened (or
// the child died). The child side makes system calls only.
#pragma once

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::windows_runtime {

constexpr char kChildReady = 'R';
enum class ChildStage : char { Setup = 's', Fork = 'f', Chdir = 'c', Exec = 'x' };

// Writes the failure record and ends the child with status 127.
[[noreturn]] void report_and_exit(int status_fd, ChildStage stage, int err);

// The words a parent's errors use: the setup step's call and the text of a
// record cut short.
struct ChildWords {
    const char* setup;
    const char* cut_short;
};

struct ChildReport {
    bool eof = false;
    char tag = 0;
};

// Reads the child's next report: kChildReady, end-of-file, or a failure
// record turned into its error.
Result<ChildReport> read_child_report(int fd, const ChildWords& words);

// A close-on-exec copy of fd numbered 3 or above, so that placing the child's
// standard descriptors cannot overwrite it.
Result<UniqueFd> dup_above_std(int fd);

// The descriptor itself when it is numbered 3 or above, else such a copy (a
// shell started with its standard descriptors closed gets 0-2 for new ones).
Result<UniqueFd> above_std(UniqueFd fd);

struct Pipe {
    UniqueFd read, write;
};
// A close-on-exec pipe whose ends are both numbered 3 or above.
Result<Pipe> pipe_above_std();

}  // namespace vexa::windows_runtime
