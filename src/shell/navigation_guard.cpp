/*
 * Decides whether a URL belongs to the app and builds the navigation handlers on that decision.
 * Both handlers end in the same origin check; the main window's first diverts data: navigations to
 * a download and hands everything else to the common guard.
 */
#include "shell/navigation_guard.hpp"

#include <cstdio>

namespace vexa::shell {

namespace {

bool is_served_origin(const platform::Url& url, const AppOrigins& origins) {
    if (url.scheme == origins.scheme) return url.has_authority && url.host == origins.host && !url.port;
    if (origins.development_origin && url.has_authority) return platform::origin_of(url) == *origins.development_origin;
    return false;
}

}  // namespace

bool is_app_url(const platform::Url& url, const AppOrigins& origins) {
    // Only these two exact paths count, so about:config is refused.
    if (url.scheme == "about") return url.path == "blank" || url.path == "srcdoc";
    if (url.scheme == "blob") {
        // A blob URL names the origin of the document that made it; only the
        // app's own documents count (not about: or another blob).
        const auto inner = platform::parse_url(url.path);
        return inner && inner->scheme != "blob" && is_served_origin(*inner, origins);
    }
    return is_served_origin(url, origins);
}

bool is_own_page_download(std::string_view url, const AppOrigins& origins) {
    const auto parsed = platform::parse_url(url);
    if (!parsed) return false;
    if (parsed->scheme == "data") return true;
    // The scheme test keeps ordinary app pages out: they may be navigated to but not downloaded.
    return parsed->scheme == "blob" && is_app_url(*parsed, origins);
}

std::string blocked_navigation_line(const std::optional<platform::Url>& target) {
    return "[vexa-desktop] blocked a webview navigation off the app: " +
           (target ? platform::origin_of(*target) : std::string("null")) + "\n";
}

platform::NavigationHandler make_navigation_guard(AppOrigins origins) {
    return [origins = std::move(origins)](const platform::NavigationRequest& request) {
        // A URL that did not parse is denied and reported as "null".
        if (request.parsed && is_app_url(*request.parsed, origins)) return platform::NavigationDecision::Allow;
        const std::string line = blocked_navigation_line(request.parsed);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return platform::NavigationDecision::Deny;
    };
}

platform::NavigationHandler make_main_navigation_guard(AppOrigins origins) {
    auto guard = make_navigation_guard(origins);
    return [guard = std::move(guard)](const platform::NavigationRequest& request) {
        // Other request kinds with a data: URL reach the common guard, which denies them.
        if (request.kind == platform::NavigationKind::Navigation && request.parsed && request.parsed->scheme == "data")
            return platform::NavigationDecision::Download;
        return guard(request);
    };
}

}  // namespace vexa::shell
