/*
 * Passes events between processes as files in one folder. write_inbox_file writes under a hidden
 * name and renames, and drain_inbox lists the folder, skips hidden names and gives each parsed
 * file to the handler, whose answer decides whether the file is deleted, set aside or left. Once
 * the folder is open, work on its entries goes through that descriptor, so a folder swapped under
 * the same path does not redirect it. prune_rejected limits what set_aside piles up.
 */
#include "agent_activity/inbox.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <vector>

#include "agent_activity/text_rules.hpp"
#include "support/atomic_file.hpp"
#include "support/unique_fd.hpp"

namespace vexa::agent_activity {

namespace {

// The names in an open folder but "." and "..", listed through a duplicate
// of its descriptor (the listing closes what it reads), so the caller's stays
// open for the *at calls; nothing when it cannot be listed.
std::optional<std::vector<std::string>> entry_names(int dir) {
    UniqueFd dup(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    if (!dup) return std::nullopt;
    // Ownership moves to the listing only once fdopendir has succeeded; until then the UniqueFd
    // closes the duplicate on the early return.
    DIR* listing = ::fdopendir(dup.get());
    if (!listing) return std::nullopt;
    (void)dup.release();  // closedir closes it
    std::vector<std::string> names;
    while (auto* ent = ::readdir(listing)) {
        std::string name = ent->d_name;
        if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(listing);
    return names;
}

// The leading dot rules out the writer's ".in-" files, and the ending rules out the rejected
// folder itself. The size test asks for at least one character before ".json".
bool complete_name(const std::string& name) {
    return !name.empty() && name[0] != '.' && name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0;
}

// Reads a regular file of this folder without following a link.
Result<std::string> read_entry(int dir, const std::string& name) {
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer. The type and size are
    // then taken from the open descriptor, so they belong to the very file that is read.
    UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) return fail(os_error("openat", errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error("fstat", errno));
    if (!S_ISREG(st.st_mode)) return fail(ErrorKind::InvalidInput, "not a regular file");
    if (static_cast<std::size_t>(st.st_size) > kInboxFileBytes) return fail(ErrorKind::InvalidInput, "too large");
    std::string out(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd.get(), out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        // An end of file before the announced size means the file shrank meanwhile; it is reported
        // as EIO and not passed on cut short.
        if (n <= 0) return fail(os_error("read", n < 0 ? errno : EIO));
        got += static_cast<std::size_t>(n);
    }
    return out;
}

// When the move is impossible the file is deleted instead, as it would otherwise be picked up and
// rejected again on each scan. A file of the same name already in rejected/ is replaced.
void set_aside(int dir, const std::string& name) {
    if (::mkdirat(dir, "rejected", 0700) != 0 && errno != EEXIST) {
        (void)::unlinkat(dir, name.c_str(), 0);
        return;
    }
    if (::renameat(dir, name.c_str(), dir, ("rejected/" + name).c_str()) != 0) (void)::unlinkat(dir, name.c_str(), 0);
}

}  // namespace

Result<void> ensure_private_folder(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return fail(ErrorKind::InvalidInput, "folder must be absolute");
    // Makes the parents from the top down: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. An
    // existing part is fine here, whatever its type.
    for (std::size_t i = 1; i <= dir.size(); ++i) {
        if (i != dir.size() && dir[i] != '/') continue;
        std::string part = dir.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error("mkdir", errno));
    }
    struct stat st {};
    // EEXIST above also covers a plain file or a link, so the last part is examined here, and
    // lstat reports a link as itself.
    if (::lstat(dir.c_str(), &st) != 0) return fail(os_error("lstat", errno));
    if (!S_ISDIR(st.st_mode)) return fail(ErrorKind::InvalidInput, "inbox is not a folder");
    // Bits for group or others are taken away only from a folder we own: 0755 & 077 is 055, so it
    // becomes 0700.
    if ((st.st_mode & 077) != 0 && st.st_uid == ::geteuid()) (void)::chmod(dir.c_str(), 0700);
    return ok();
}

Result<std::string> write_inbox_file(const std::string& dir, const nlohmann::json& event) {
    VEXA_TRY(ensure_private_folder(dir));
    UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!d) return fail(os_error("open", errno));
    const std::string rand = random_hex(8);
    const std::string tmp = ".in-" + rand + ".tmp";
    UniqueFd fd(::openat(d.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error("openat", errno));
    auto w = write_all(fd.get(), event.dump() + "\n");
    // The data is synced before the rename, so the final name does not appear ahead of its
    // contents after a crash.
    if (w && ::fsync(fd.get()) != 0) w = fail(os_error("fsync", errno));
    fd.reset();
    if (!w) {
        (void)::unlinkat(d.get(), tmp.c_str(), 0);
        return fail(w.take_error());
    }
    // The time first so names sort in arrival order.
    char stamp[24];
    // Padding to 13 digits makes text order equal number order: 999 becomes "0000000000999".
    // Within one millisecond the random part decides.
    std::snprintf(stamp, sizeof stamp, "%013lld", static_cast<long long>(now_ms()));
    const std::string name = std::string(stamp) + "-" + rand + ".json";
    if (::renameat(d.get(), tmp.c_str(), d.get(), name.c_str()) != 0) {
        // Saved first, because the unlinkat that follows may overwrite errno.
        int err = errno;
        (void)::unlinkat(d.get(), tmp.c_str(), 0);
        return fail(os_error("renameat", err));
    }
    (void)::fsync(d.get());
    return name;
}

std::size_t prune_rejected(const std::string& dir, std::int64_t now) {
    UniqueFd d(::open((dir + "/rejected").c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!d) return 0;
    struct Entry {
        std::string name;
        std::int64_t mtime_ms;
        std::uint64_t bytes;
    };
    auto names = entry_names(d.get());
    if (!names) return 0;
    std::vector<Entry> entries;
    for (auto& name : *names) {
        struct stat st {};
        if (::fstatat(d.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
        entries.push_back({std::move(name), st.st_mtim.tv_sec * 1000LL + st.st_mtim.tv_nsec / 1000000,
                           static_cast<std::uint64_t>(st.st_size)});
    }
    // Newest first, so the byte budget below is spent on recent files.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.mtime_ms > b.mtime_ms; });
    std::uint64_t kept_bytes = 0;
    std::size_t removed = 0;
    for (const auto& e : entries) {
        // A file that does not fit uses up no budget, so an older, smaller one can still stay:
        // with sizes of 3, 2 and 1 MiB from newest to oldest, the 2 MiB file goes and the other
        // two fill the 4 MiB.
        const bool keep = now - e.mtime_ms <= kRejectedKeepMs && kept_bytes + e.bytes <= kRejectedKeepBytes;
        if (keep) {
            kept_bytes += e.bytes;
        } else if (::unlinkat(d.get(), e.name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    return removed;
}

InboxCounts drain_inbox(const std::string& dir, const InboxHandler& handle) {
    InboxCounts counts;
    UniqueFd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!d) return counts;
    auto listed = entry_names(d.get());
    if (!listed) return counts;
    std::vector<std::string> names;
    for (auto& name : *listed)
        if (complete_name(name)) names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        auto bytes = read_entry(d.get(), name);
        if (!bytes) {
            // The file vanished between the listing and the open; there is nothing to set aside,
            // so it is not counted.
            if (bytes.error().kind == ErrorKind::Os && bytes.error().os_code == ENOENT) continue;
            set_aside(d.get(), name);
            ++counts.rejected;
            continue;
        }
        nlohmann::json j = nlohmann::json::parse(*bytes, nullptr, false);
        if (j.is_discarded()) {
            set_aside(d.get(), name);
            ++counts.rejected;
            continue;
        }
        // The file is removed only after the handler has answered, so a stop in between hands the
        // same event over again on the next scan.
        auto taken = handle(j);
        if (!taken) {
            ++counts.left;
            continue;
        }
        if (*taken == Taken::Rejected) {
            set_aside(d.get(), name);
            ++counts.rejected;
        } else {
            (void)::unlinkat(d.get(), name.c_str(), 0);
            ++counts.stored;
        }
    }
    if (counts.rejected > 0) (void)prune_rejected(dir, now_ms());
    return counts;
}

}  // namespace vexa::agent_activity
