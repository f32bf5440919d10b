// Keeps every surface's web view on the shell's own pages. The bundle is
// served only under the app scheme ("vexa-app://localhost"), so that origin,
// about:blank, about:srcdoc and blob URLs made by an app page are the app;
// the development server's origin counts only in a build that loads its pages
// from it. Everything else is refused, and its origin (never its path or
// query) is reported on standard error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/navigation.hpp"
#include "platform/url.hpp"

namespace vexa::shell {

struct AppOrigins {
    std::string scheme = "vexa-app";
    std::string host = "localhost";
    // "http://127.0.0.1:5173" in a build whose pages come from the development server; none otherwise.
    std::optional<std::string> development_origin;
};

bool is_app_url(const platform::Url& url, const AppOrigins& origins);

// A download a page may save: one of its own blob: URLs, or a data: URL
// (which carries its bytes and fetches nothing).
bool is_own_page_download(std::string_view url, const AppOrigins& origins);

// "[vexa-desktop] blocked a webview navigation off the app: <origin>\n"
std::string blocked_navigation_line(const std::optional<platform::Url>& target);

// The handler given to every surface: allows app URLs, writes the blocked
// line to standard error and denies the rest.
platform::NavigationHandler make_navigation_guard(AppOrigins origins);

// The main window's: the same, except that a data: URL (a page's export of
// its own bytes) is saved as a download instead of being refused; it is
// never shown.
platform::NavigationHandler make_main_navigation_guard(AppOrigins origins);

}  // namespace vexa::shell
