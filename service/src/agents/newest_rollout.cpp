#include "agents/newest_rollout.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace vexa::service {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM |
                                        IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                        IN_DONT_FOLLOW;

bool is_rollout_name(const fs::path& path) {
    return path.filename().string().rfind("rollout-", 0) == 0 && path.extension() == ".jsonl";
}

}  // namespace

RolloutFile newest_rollout_by_walk(const fs::path& root) {
    RolloutFile out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        if (!is_rollout_name(it->path())) continue;
        auto t = it->last_write_time(ec);
        if (!ec && (out.path.empty() || t > out.written)) out = RolloutFile{it->path(), t};
    }
    return out;
}

bool NewestRollout::watch_folder(const fs::path& folder) {
    const int wd = ::inotify_add_watch(events_.get(), folder.c_str(), kFolderEvents);
    if (wd < 0) return false;
    folders_[wd] = folder;
    return true;
}

void NewestRollout::walk() {
    events_.reset();
    folders_.clear();
    newest_ = {};
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return;
    // Each folder is watched before it is listed, so whatever changes
    // after the listing below arrives as an event.
    events_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    bool watched = events_ && watch_folder(root_);
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         watched && !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) {
            // The target's writes reach no watch of ours.
            if (is_rollout_name(it->path())) watched = false;
            continue;
        }
        if (it->is_directory(ec)) watched = watch_folder(it->path());
    }
    if (ec || !watched) {
        // From now on every call walks, as it would without a watch.
        events_.reset();
        folders_.clear();
        watchable_ = false;
    }
    newest_ = newest_rollout_by_walk(root_);
}

// Only the file's state now counts, not the kind of event: setting a
// file's write time alone is reported as a write, and a write may be
// followed by anything before the events are read.
NewestRollout::Walk NewestRollout::note_change(const fs::path& file) {
    std::error_code ec;
    const bool is_newest = file == newest_.path;
    if (fs::is_symlink(fs::symlink_status(file, ec))) return Walk::Needed;
    if (!fs::is_regular_file(file, ec)) return is_newest ? Walk::Needed : Walk::NotNeeded;
    const auto t = fs::last_write_time(file, ec);
    if (ec) return is_newest ? Walk::Needed : Walk::NotNeeded;
    if (is_newest) {
        // An older file may be the newest now.
        if (t < newest_.written) return Walk::Needed;
        newest_.written = t;
    } else if (newest_.path.empty() || t > newest_.written) {
        newest_ = RolloutFile{file, t};
    }
    return Walk::NotNeeded;
}

NewestRollout::Walk NewestRollout::read_events() {
    // A walk closes the watches and their queue, so it may stop at the
    // first event that asks for one.
    alignas(inotify_event) std::array<char, 64 * 1024> buf;
    while (true) {
        const ssize_t n = ::read(events_.get(), buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno == EAGAIN ? Walk::NotNeeded : Walk::Needed;
        if (n == 0) return Walk::Needed;
        for (ssize_t at = 0; at < n;) {
            inotify_event ev;
            std::memcpy(&ev, buf.data() + at, sizeof ev);
            const char* name = buf.data() + at + sizeof ev;
            at += static_cast<ssize_t>(sizeof ev + ev.len);
            // Missed events, a folder gone, moved or made: walk.
            if (ev.mask & (IN_Q_OVERFLOW | IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_ISDIR)) return Walk::Needed;
            auto folder = folders_.find(ev.wd);
            if (folder == folders_.end() || ev.len == 0) continue;
            const fs::path file = folder->second / name;
            if (!is_rollout_name(file)) continue;
            if (ev.mask & (IN_DELETE | IN_MOVED_FROM)) {
                if (file == newest_.path) return Walk::Needed;
                continue;
            }
            if (note_change(file) == Walk::Needed) return Walk::Needed;
        }
    }
}

RolloutFile NewestRollout::newest() {
    if (!watchable_) return newest_rollout_by_walk(root_);
    if (!events_ || read_events() == Walk::Needed) walk();
    return newest_;
}

}  // namespace vexa::service
