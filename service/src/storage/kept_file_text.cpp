/*
 * Turns each path into a stat result, in the order given, so that KeptFileText::text can compare
 * vectors without opening a file.
 */
#include "storage/kept_file_text.hpp"

#include <sys/stat.h>

namespace vexa::service {

std::vector<FileStamp> stamp_files(const std::vector<std::string>& paths) {
    std::vector<FileStamp> out;
    out.reserve(paths.size());
    for (const std::string& path : paths) {
        FileStamp s;
        struct stat st {};
        // Any failed stat, not just a missing file, leaves the default stamp, which reads as
        // absent.
        if (::stat(path.c_str(), &st) == 0) {
            s.present = true;
            s.device = st.st_dev;
            s.inode = st.st_ino;
            s.size = st.st_size;
            s.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
            s.written_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        }
        out.push_back(s);
    }
    return out;
}

}  // namespace vexa::service
