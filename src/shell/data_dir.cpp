/*
 * Works out the per-user data folder from the environment and creates it on request. The path
 * function checks the identifier and picks the base folder; the ensuring function takes its result
 * and makes the missing parts. Nothing is cached, so each call reads the environment again.
 */
#include "shell/data_dir.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vexa::shell {

namespace {

// An absolute HOME wins; otherwise the password database is asked for the real user id. A relative
// path is refused from either source.
Result<std::string> home_dir() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::string(home);
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return fail(ErrorKind::Other, "the home folder is unknown");
}

// mkdir -p with 0700 for every folder it has to make.
Result<void> make_dirs(const std::string& path) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        // Cuts at each slash and once at the end, so /a/b makes /a and then /a/b.
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string prefix = path.substr(0, pos);
        if (::mkdir(prefix.c_str(), 0700) == 0 || errno == EEXIST) continue;
        return fail(os_error("mkdir", errno));
    }
    // mkdir also reports EEXIST for a plain file, so the finished path is checked to be a folder;
    // stat accepts a link to one.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(os_error("stat", errno));
    if (!S_ISDIR(st.st_mode)) return fail(os_error("mkdir", ENOTDIR));
    return ok();
}

}  // namespace

Result<std::string> app_data_dir_path(std::string_view identifier) {
    // The identifier must stay a single path component; a slash or ".." could lead out of the base
    // folder.
    if (identifier.empty() || identifier.find('/') != std::string_view::npos || identifier == "." || identifier == "..")
        return fail(ErrorKind::InvalidInput, "the application identifier is not a folder name");
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        VEXA_ASSIGN_OR_RETURN(const std::string home, home_dir());
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/" + std::string(identifier);
}

Result<std::string> ensure_app_data_dir(std::string_view identifier) {
    VEXA_ASSIGN_OR_RETURN(std::string path, app_data_dir_path(identifier));
    VEXA_TRY(make_dirs(path));
    return path;
}

}  // namespace vexa::shell
