#include "windows_runtime/child_report.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace vexa::windows_runtime {

namespace {

constexpr char kFailed = 'E';
constexpr std::size_t kRecordSize = 1 + 1 + sizeof(int);

const char* stage_call(char stage, const ChildWords& words) {
    switch (static_cast<ChildStage>(stage)) {
        case ChildStage::Fork: return "fork";
        case ChildStage::Chdir: return "chdir";
        case ChildStage::Exec: return "execve";
        case ChildStage::Setup: break;
    }
    return words.setup;
}

}  // namespace

void report_and_exit(int status_fd, ChildStage stage, int err) {
    char record[kRecordSize];
    record[0] = kFailed;
    record[1] = static_cast<char>(stage);
    __builtin_memcpy(record + 2, &err, sizeof err);
    (void)!::write(status_fd, record, sizeof record);
    ::_exit(127);
}

Result<ChildReport> read_child_report(int fd, const ChildWords& words) {
    char record[kRecordSize];
    std::size_t got = 0;
    for (;;) {
        ssize_t n = ::read(fd, record + got, got == 0 ? 1 : sizeof record - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error("read", errno));
        if (n == 0) {
            if (got == 0) return ChildReport{true, 0};
            return fail(ErrorKind::Other, words.cut_short);
        }
        got += static_cast<std::size_t>(n);
        if (record[0] == kChildReady) return ChildReport{false, kChildReady};
        if (got == sizeof record) break;
    }
    int err = 0;
    __builtin_memcpy(&err, record + 2, sizeof err);
    return fail(os_error(stage_call(record[1], words), err));
}

Result<UniqueFd> dup_above_std(int fd) {
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return fail(os_error("fcntl", errno));
    return UniqueFd(copy);
}

Result<UniqueFd> above_std(UniqueFd fd) {
    if (fd.get() > 2) return fd;
    return dup_above_std(fd.get());
}

Result<Pipe> pipe_above_std() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(os_error("pipe2", errno));
    UniqueFd read_end(fds[0]), write_end(fds[1]);
    VEXA_ASSIGN_OR_RETURN(UniqueFd read_kept, above_std(std::move(read_end)));
    VEXA_ASSIGN_OR_RETURN(UniqueFd write_kept, above_std(std::move(write_end)));
    return Pipe{std::move(read_kept), std::move(write_kept)};
}

}  // namespace vexa::windows_runtime
