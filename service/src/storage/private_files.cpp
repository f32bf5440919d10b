/*
 * Opens each path without following a final symlink and changes the mode through the descriptor,
 * so the check and the change reach the same inode. The first failing call ends the run with its
 * errno.
 */
#include "storage/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <cerrno>

#include "support/unique_fd.hpp"

namespace vexa::service {

namespace {

Result<void> narrow(int fd, mode_t mode) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(os_error("fstat", errno));
    if ((st.st_mode & 0777) == mode) return ok();
    if (::fchmod(fd, mode) != 0) return fail(os_error("fchmod", errno));
    return ok();
}

}  // namespace

Result<void> make_folder_private(const std::string& dir) {
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return fail(os_error("open", errno));
    return narrow(fd.get(), 0700);
}

Result<void> make_database_files_private(const std::string& db_path) {
    // The mode given with O_CREAT applies only to a new file, and the umask can strip bits from
    // it, so narrow still has to bring the file to exactly 0600.
    UniqueFd db(::open(db_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!db) return fail(os_error("open", errno));
    VEXA_TRY(narrow(db.get(), 0600));
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        std::string path = db_path + suffix;
        UniqueFd side(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!side) {
            // An absent side file is normal; another error, such as ELOOP for a link, stops the
            // run.
            if (errno == ENOENT) continue;
            return fail(os_error("open", errno));
        }
        VEXA_TRY(narrow(side.get(), 0600));
    }
    return ok();
}

}  // namespace vexa::service
