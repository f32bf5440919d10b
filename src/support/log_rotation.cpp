#include "support/log_rotation.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace vexa {

std::string rotated_log_name(std::string_view file_name) {
    // The stem ends at the last dot; a leading dot starts a name, not an extension.
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(file_name) + ".prev";
    return std::string(file_name.substr(0, dot)) + ".prev" + std::string(file_name.substr(dot));
}

void rotate_log_file(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return;
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return;
    (void)::rename(path.c_str(), (folder + rotated_log_name(name)).c_str());
}

Result<UniqueFd> open_fresh_log(const std::string& folder, std::string_view name) {
    std::string path(folder);
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    rotate_log_file(path);
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error("open", errno));
    return fd;
}

}  // namespace vexa
