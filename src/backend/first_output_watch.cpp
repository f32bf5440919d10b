/*
 * Waits through inotify for a write to one named file in a folder. The watch sits on the folder
 * from the start, so the kernel queues events before anyone waits; a wait then alternates between
 * draining that queue and polling the descriptor until a matching write turns up or its time runs
 * out. A match is remembered, so a later wait also answers Written.
 */
#include "backend/first_output_watch.hpp"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vexa::backend {

namespace {

using Clock = std::chrono::steady_clock;

int inotify_instance() { return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC); }
int watch_writes(int fd, const std::string& folder) { return ::inotify_add_watch(fd, folder.c_str(), IN_MODIFY); }
int poll_readable(int fd, int timeout_ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, timeout_ms);
}

}  // namespace

Result<FirstOutputWatch> FirstOutputWatch::start(const std::filesystem::path& folder, std::string file_name) {
    UniqueFd fd(inotify_instance());
    if (!fd) return fail(os_error("inotify_init1", errno));
    if (watch_writes(fd.get(), folder.string()) < 0) return fail(os_error("inotify_add_watch", errno));
    return FirstOutputWatch(std::move(fd), std::move(file_name));
}

bool FirstOutputWatch::written_in_queued_events() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_.get(), buffer, sizeof buffer);
        if (n <= 0) return written_;  // drained (EAGAIN), or the watch is broken: nothing more to learn
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            // The kernel pads the name with NULs and counts them in len: the comparison stops at
            // the first NUL, while the step below skips the padding too.
            if ((event.mask & IN_MODIFY) != 0 && event.len > 0 && file_name_ == name) written_ = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
}

FirstOutputWatch::Seen FirstOutputWatch::wait(std::chrono::milliseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!written_in_queued_events()) {
        // Rounded up, since 0.4 ms left would otherwise truncate to 0 and end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return Seen::Quiet;
        const int ready = poll_readable(fd_.get(), static_cast<int>(left));
        if (ready < 0 && errno != EINTR) return Seen::Quiet;
    }
    return Seen::Written;
}

}  // namespace vexa::backend
