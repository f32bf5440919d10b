#include "provider_limits/provider_state_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_state/app_mode.hpp"
#include "support/atomic_file.hpp"
#include "support/unique_fd.hpp"

namespace vexa::provider_limits {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t len;
        std::uint32_t cp;
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        if (b0 >= 0xc2 && b0 <= 0xdf) { len = 2; cp = b0 & 0x1fu; }
        else if (b0 >= 0xe0 && b0 <= 0xef) { len = 3; cp = b0 & 0x0fu; }
        else if (b0 >= 0xf0 && b0 <= 0xf4) { len = 4; cp = b0 & 0x07u; }
        else return false;
        if (text.size() - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3fu);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (len == 4 && (cp < 0x10000 || cp > 0x10ffff)))
            return false;
        i += len;
    }
    return true;
}

Result<void> write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("write", errno));
        }
        done += static_cast<std::size_t>(n);
    }
    return ok();
}

std::string parent_dir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::string provider_state_path(const std::string& data_dir, std::string_view mode) {
    std::string path = data_dir;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path += "provider_state_";
    path += app_state::normalize_app_mode(mode);
    path += ".json";
    return path;
}

std::string pending_path(const std::string& target_path) {
    const auto slash = target_path.find_last_of('/');
    const auto dot = target_path.find_last_of('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_extension ? target_path.substr(0, dot) : target_path) + ".limits-pending";
}

Result<std::optional<Json>> read_provider_state_file(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::optional<Json>{};
    VEXA_ASSIGN_OR_RETURN(std::string text, read_file(path));
    if (!is_valid_utf8(text)) return fail(ErrorKind::InvalidInput, "stream did not contain valid UTF-8");
    try {
        return std::optional<Json>(Json::parse(text));
    } catch (const Json::exception& e) {
        return fail(ErrorKind::InvalidInput, e.what());
    }
}

Result<std::string> written_form(const Json& value) {
    try {
        return value.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        return fail(ErrorKind::InvalidInput, e.what());
    }
}

Result<void> write_json_atomic(const std::string& target_path, const Json& value) {
    VEXA_ASSIGN_OR_RETURN(std::string bytes, written_form(value));
    const std::string temp = pending_path(target_path);
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error("open", errno));
    VEXA_TRY(write_all(fd.get(), bytes));
    if (::fsync(fd.get()) != 0) return fail(os_error("fsync", errno));
    // The pending file stays open across the rename and is closed after it.
    if (::rename(temp.c_str(), target_path.c_str()) != 0) return fail(os_error("rename", errno));
    fd.reset();
    UniqueFd dir(::open(parent_dir(target_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) (void)::fsync(dir.get());  // best effort: the file's data is already on disk
    return ok();
}

}  // namespace vexa::provider_limits
