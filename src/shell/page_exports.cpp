/*
 * Chooses where a page's download or printout is saved. Each handler returns a path to write to,
 * or nothing. A path is claimed by creating the download folder if needed, cleaning the proposed
 * name and creating an empty file under a free name, so the name is already reserved when the
 * handler returns.
 */
#include "shell/page_exports.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "platform/save_path.hpp"
#include "support/unique_fd.hpp"

namespace vexa::shell {
namespace {

// Creates each missing parent in turn: "/a/b" makes "/a", then "/a/b". An empty path fails at the
// first mkdir.
bool ensure_folder(const std::string& path) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            // An existing entry is accepted here even if it is a plain file; the check after the
            // loop requires the final path to be a directory.
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A name is taken unless this call creates the file (empty, for the save to fill).
bool taken(const std::string& path) {
    // O_EXCL makes the test and the creation one step, so two saves cannot claim the same name.
    // Any other open failure also counts as taken.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    return !fd;
}

std::optional<std::string> claim_in_download_folder(const std::string& suggested, const char* fallback) {
    const std::string folder = platform::user_download_dir();
    if (!ensure_folder(folder)) return std::nullopt;
    std::string path = platform::free_file_path(folder, platform::safe_file_name(suggested, fallback), taken);
    if (path.empty()) return std::nullopt;
    return path;
}

void note(const char* line) {
    std::fputs(line, stderr);
    std::fflush(stderr);
}

}  // namespace

platform::DownloadHandler make_page_download_handler(AppOrigins origins) {
    return [origins = std::move(origins)](const platform::DownloadRequest& request) -> std::optional<std::string> {
        // Checked before the disk is touched, so a refused download creates no folder or file.
        if (!is_own_page_download(request.url, origins)) {
            note("[vexa-desktop] refused a download the page did not make itself\n");
            return std::nullopt;
        }
        auto path = claim_in_download_folder(std::string(request.suggested_name), "download");
        if (!path) note("[vexa-desktop] the download folder cannot take the download\n");
        return path;
    };
}

platform::PrintHandler make_page_print_handler(PrintTarget target) {
    // The document's title may not have reached the shell yet when the
    // request does, so the file is named after the window.
    return [target](const platform::PrintRequest& request) -> std::optional<std::string> {
        // Returning no path selects the print dialog, so a failed claim in PDF mode gives the same
        // answer as this one.
        if (target == PrintTarget::Dialog) return std::nullopt;
        return claim_in_download_folder(std::string(request.window_label) + "-print.pdf", "print.pdf");
    };
}

}  // namespace vexa::shell
