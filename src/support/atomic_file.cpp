/*
 * Replaces whole files through a temporary file and a rename, and reads files up to a size limit.
 * The order of a write is what protects the target: write, sync, rename, then sync the folder. If
 * a step before the rename fails, the target keeps its old content.
 */
#include "support/atomic_file.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "support/paths.hpp"
#include "support/unique_fd.hpp"

namespace vexa {

Result<void> write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take fewer bytes than asked, so each round goes on from what is done; an
        // interrupted call is repeated.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("write", errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

std::string atomic_temp_path(const std::string& path) { return path + ".tmp"; }

Result<void> write_file_atomic(const std::string& path, const std::string& bytes, mode_t mode) {
    return write_file_atomic(path, bytes, AtomicWrite{{}, mode, TempFileClose::BeforeRename});
}

Result<void> write_file_atomic(const std::string& path, const std::string& bytes, const AtomicWrite& how) {
    // A temporary path chosen by the caller must be on the target's file system, or the rename
    // fails.
    const std::string tmp = how.temp_path.empty() ? atomic_temp_path(path) : how.temp_path;
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, how.mode));
    if (!fd) return fail(os_error("open", errno));
    VEXA_TRY(write_all(fd.get(), bytes));
    // Synced before the rename, so that the new name cannot reach the disk ahead of the data.
    if (::fsync(fd.get()) != 0) return fail(os_error("fsync", errno));
    if (how.close == TempFileClose::BeforeRename) fd.reset();
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(os_error("rename", errno));
    // Does nothing when the descriptor was already closed before the rename.
    fd.reset();
    UniqueFd dir(::open(parent_folder(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) (void)::fsync(dir.get());  // best effort: the data itself is already durable
    return ok();
}

Result<std::string> read_file(const std::string& path, std::size_t max_bytes) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return fail(os_error("open", errno));
    std::string out;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("read", errno));
        }
        if (n == 0) break;
        // Checked before appending, so the result never exceeds the limit; a file of exactly
        // max_bytes is accepted.
        if (out.size() + static_cast<std::size_t>(n) > max_bytes)
            return fail(ErrorKind::InvalidInput, "file is too large");
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

}  // namespace vexa
