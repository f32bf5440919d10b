// Reading and replacing a file inside a folder the operator named, without
// being steered by links or by another user's files. Folders are opened one
// component at a time through directory descriptors with O_NOFOLLOW, so a
// link anywhere below the real path is refused instead of followed; every
// folder and file must belong to this user. A replacement is a temporary
// sibling (exclusive create, random name, the old file's mode) that is
// synced and renamed over the target, and only when the target still holds
// the bytes the caller decided on (else "concurrent_modification").
//
// Failures carry a fixed code as their message: unsafe_link, unsafe_owner,
// unsafe_not_regular, unsafe_too_large, concurrent_modification, or an
// os error.
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::agent_activity {

inline constexpr std::size_t kSettingsFileBytes = 1024 * 1024;

// A real (already resolved) absolute folder, owned by this user.
Result<UniqueFd> open_owned_folder(const std::string& real_path);
// A child folder of an open folder; nothing when it does not exist.
Result<std::optional<UniqueFd>> open_child_folder(int parent, const std::string& name);
// The same, created 0700 when absent.
Result<UniqueFd> open_or_make_child_folder(int parent, const std::string& name);

struct FileSnapshot {
    bool exists = false;
    std::string bytes;
    mode_t mode = 0600;  // permission bits of the existing file
    std::string digest;  // of the bytes, "absent" for no file
};

std::string content_digest(const FileSnapshot& file);

Result<FileSnapshot> read_child_file(int dir, const std::string& name, std::size_t max_bytes = kSettingsFileBytes);

// Replaces (or creates) name with bytes when its current digest is
// expected_digest.
Result<void> replace_child_file(int dir, const std::string& name, const std::string& bytes, mode_t mode,
                                const std::string& expected_digest);

// Removes name when its current digest is expected_digest (a file changed
// since the caller read it stays).
Result<void> remove_child_file(int dir, const std::string& name, const std::string& expected_digest);

// The code of a failure from this module ("unsafe_link" ...), or "os_error".
std::string failure_code(const Error& error);

}  // namespace vexa::agent_activity
