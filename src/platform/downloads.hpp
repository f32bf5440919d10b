// Downloads and printing of a window's page. A download is saved where the
// window's handler says (or refused); a print request either opens the
// system print dialog or prints straight to a PDF file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DownloadRequest {
    std::string_view window_label;
    std::string_view url;             // what the download fetches
    std::string_view suggested_name;  // the page's or the server's name for it
};

// The full path to save to, or nullopt to refuse the download. The handler
// owns the choice of name: it may create the file empty to claim it, and the
// download then writes into it.
using DownloadHandler = std::function<std::optional<std::string>(const DownloadRequest&)>;

struct PrintRequest {
    std::string_view window_label;
};

// A path prints the page straight to that PDF file; nullopt opens the
// print dialog.
using PrintHandler = std::function<std::optional<std::string>(const PrintRequest&)>;

// The user's download folder (the XDG user directory, else ~/Downloads).
std::string user_download_dir();

}  // namespace platform
