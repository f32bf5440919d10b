// What the main window's exports do: a download the page starts from its own
// blob: or data: URL is saved in the user's download folder under the name
// the page suggested (numbered when taken, never overwriting); any other
// download is refused. A print request opens the print dialog, or, in the
// test shell, prints straight to a PDF file in the download folder
// ("main-print.pdf", numbered when taken).
#pragma once

#include "platform/downloads.hpp"
#include "shell/navigation_guard.hpp"

namespace vexa::shell {

enum class PrintTarget { Dialog, PdfFile };

platform::DownloadHandler make_page_download_handler(AppOrigins origins);
platform::PrintHandler make_page_print_handler(PrintTarget target);

}  // namespace vexa::shell
