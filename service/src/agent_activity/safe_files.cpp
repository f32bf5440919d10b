/*
 * Works on folders through open descriptors and on files by name inside them, so a path is walked
 * once and not looked up again. A caller opens a folder, takes a snapshot with read_child_file,
 * decides on new bytes, and passes the snapshot's digest back when replacing or removing. Both of
 * those read the file again and go on only if the digest still matches. Refusals by rule are
 * InvalidInput errors with a fixed code as message, which is how failure_code tells them from
 * system call failures.
 */
#include "agent_activity/safe_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <sodium.h>

#include "agent_activity/text_rules.hpp"
#include "support/atomic_file.hpp"

namespace vexa::agent_activity {

namespace {

Unexpected refuse(const char* code) { return fail(ErrorKind::InvalidInput, code); }

// Asks the open descriptor rather than a path, so the answer is about the very folder later calls
// use. The effective user counts: a service running as root refuses an ordinary user's folder.
Result<void> check_owned(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(os_error("fstat", errno));
    if (st.st_uid != ::geteuid()) return refuse("unsafe_owner");
    return ok();
}

}  // namespace

Result<UniqueFd> open_owned_folder(const std::string& real_path) {
    if (real_path.empty() || real_path[0] != '/') return fail(ErrorKind::InvalidInput, "not_absolute");
    // One component at a time from the root, so a folder swapped for a link
    // after the path was resolved is refused rather than followed.
    UniqueFd fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return fail(os_error("open", errno));
    std::size_t at = 1;
    while (at < real_path.size()) {
        std::size_t end = real_path.find('/', at);
        // For "/srv/app" the first round takes "srv" (1 to 4) and sets at to 5; the second finds
        // no slash, takes "app" up to 8 and sets at to 9, which ends the loop.
        if (end == std::string::npos) end = real_path.size();
        const std::string part = real_path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".") continue;
        // O_NOFOLLOW does not stop "..", and a resolved path has none, so one here means the
        // caller skipped resolving.
        if (part == "..") return refuse("unsafe_link");
        UniqueFd next(::openat(fd.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) {
            // A plain file in the middle of the path also gives ENOTDIR, so it is reported as
            // unsafe_link too.
            if (errno == ELOOP || errno == ENOTDIR) return refuse("unsafe_link");
            return fail(os_error("openat", errno));
        }
        // The parent must stay open until openat has used it; only then does the child take its
        // place.
        fd = std::move(next);
    }
    // Only the last folder's owner is checked, since the ones above it, such as / itself, normally
    // belong to root.
    VEXA_TRY(check_owned(fd.get()));
    return fd;
}

// Absence is a success with an empty optional, so callers can tell "not there" from a refusal.
Result<std::optional<UniqueFd>> open_child_folder(int parent, const std::string& name) {
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) return std::optional<UniqueFd>{};
        // O_NOFOLLOW|O_DIRECTORY on a link gives ELOOP or ENOTDIR.
        struct stat st {};
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode)) return refuse("unsafe_link");
            if (!S_ISDIR(st.st_mode)) return refuse("unsafe_not_regular");
        }
        return fail(os_error("openat", errno));
    }
    VEXA_TRY(check_owned(fd.get()));
    return std::optional<UniqueFd>(std::move(fd));
}

Result<UniqueFd> open_or_make_child_folder(int parent, const std::string& name) {
    VEXA_ASSIGN_OR_RETURN(auto found, open_child_folder(parent, name));
    if (found) return std::move(*found);
    // EEXIST means someone else made the name since the first look. The second open then applies
    // the same link, type and owner checks to whatever is there.
    if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error("mkdirat", errno));
    VEXA_ASSIGN_OR_RETURN(auto made, open_child_folder(parent, name));
    if (!made) return fail(os_error("openat", ENOENT));
    return std::move(*made);
}

std::string content_digest(const FileSnapshot& file) {
    // A real digest is 64 hex characters, so "absent" cannot equal one, and a missing file stays
    // distinct from an empty one. The mode is not part of the digest.
    if (!file.exists) return "absent";
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size(),
                       nullptr, 0);
    return hex_text(out, sizeof out);
}

Result<FileSnapshot> read_child_file(int dir, const std::string& name, std::size_t max_bytes) {
    FileSnapshot snap;
    // O_NONBLOCK: a named pipe planted here must not hang the service.
    UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT) {
            snap.digest = content_digest(snap);
            return snap;
        }
        if (errno == ELOOP) return refuse("unsafe_link");
        return fail(os_error("openat", errno));
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error("fstat", errno));
    if (!S_ISREG(st.st_mode)) return refuse("unsafe_not_regular");
    if (st.st_uid != ::geteuid()) return refuse("unsafe_owner");
    // Refuses a large file before reading it; the check inside the loop covers a file that grows
    // meanwhile.
    if (static_cast<std::size_t>(st.st_size) > max_bytes) return refuse("unsafe_too_large");
    snap.exists = true;
    snap.mode = st.st_mode & 07777;
    char buf[16384];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(os_error("read", errno));
        if (n == 0) break;
        snap.bytes.append(buf, static_cast<std::size_t>(n));
        if (snap.bytes.size() > max_bytes) return refuse("unsafe_too_large");
    }
    snap.digest = content_digest(snap);
    return snap;
}

// To create a file that must not exist yet, pass "absent" as expected_digest.
Result<void> replace_child_file(int dir, const std::string& name, const std::string& bytes, mode_t mode,
                                const std::string& expected_digest) {
    const std::string tmp = "." + name + ".vexa-" + random_hex(8) + ".tmp";
    UniqueFd fd(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 0777));
    if (!fd) return fail(os_error("openat", errno));
    // Every failure after the temporary file exists must leave through here, or the file stays
    // behind in the folder.
    auto drop = [&](Error e) -> Result<void> {
        fd.reset();
        (void)::unlinkat(dir, tmp.c_str(), 0);
        return fail(std::move(e));
    };
    // The umask may have narrowed the mode given to openat.
    if (::fchmod(fd.get(), mode & 07777) != 0) return drop(os_error("fchmod", errno));
    if (auto w = write_all(fd.get(), bytes); !w) return drop(w.take_error());
    // The bytes must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    if (::fsync(fd.get()) != 0) return drop(os_error("fsync", errno));
    fd.reset();
    // The last look before the rename: a file changed since the caller read
    // it (or turned into a link) is left exactly as it is.
    auto now = read_child_file(dir, name);
    if (!now) return drop(now.take_error());
    if (now->digest != expected_digest) return drop(make_error(ErrorKind::InvalidInput, "concurrent_modification"));
    if (::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) return drop(os_error("renameat", errno));
    (void)::fsync(dir);
    return ok();
}

Result<void> remove_child_file(int dir, const std::string& name, const std::string& expected_digest) {
    VEXA_ASSIGN_OR_RETURN(auto now, read_child_file(dir, name));
    // Already gone counts as done, whatever digest was expected.
    if (!now.exists) return ok();
    if (now.digest != expected_digest) return fail(ErrorKind::InvalidInput, "concurrent_modification");
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return fail(os_error("unlinkat", errno));
    (void)::fsync(dir);
    return ok();
}

std::string failure_code(const Error& error) {
    if (error.kind == ErrorKind::InvalidInput) return error.message;
    return "os_error";
}

}  // namespace vexa::agent_activity
