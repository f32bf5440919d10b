// Whole-file reads and crash-safe replacement. A replacement goes to a
// temporary sibling that is flushed before it is renamed over the target, so
// a reader (or a crash) sees the old bytes or the new ones, never a mix.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <string>

#include "support/result.hpp"

namespace vexa {

// Writes every byte to fd, retrying short writes and EINTR.
Result<void> write_all(int fd, const std::string& bytes);

// The temporary sibling used by write_file_atomic: "<path>.tmp".
std::string atomic_temp_path(const std::string& path);

// Writes bytes to the temporary sibling, fsyncs it, renames it over path and
// fsyncs the folder. On a failed rename the temporary file is left in place.
Result<void> write_file_atomic(const std::string& path, const std::string& bytes, mode_t mode = 0600);

// When the temporary file is closed: before the rename, or only after it
// (so no other writer can open the name between the flush and the rename).
enum class TempFileClose { BeforeRename, AfterRename };

struct AtomicWrite {
    std::string temp_path;  // empty: atomic_temp_path(path)
    mode_t mode = 0600;
    TempFileClose close = TempFileClose::BeforeRename;
};

// The same with the temporary file's name, mode and closing chosen.
Result<void> write_file_atomic(const std::string& path, const std::string& bytes, const AtomicWrite& how);

// Reads a whole file; refuses one larger than max_bytes (checked while
// reading, so files that report size 0, as under /proc, are bounded too).
Result<std::string> read_file(const std::string& path, std::size_t max_bytes = 64u << 20);

}  // namespace vexa
