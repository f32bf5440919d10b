#include "security/request_guard.hpp"

#include <string>

#include <sodium.h>

#include "support/ascii.hpp"

namespace vexa::service {

bool host_is_allowed(std::string_view host, std::uint16_t port) {
    auto colon = host.rfind(':');
    if (colon == std::string_view::npos) return false;
    std::string_view name = host.substr(0, colon);
    std::string_view port_text = host.substr(colon + 1);
    if (port_text != std::to_string(port)) return false;
    return name == "127.0.0.1" || equals_ascii_case_insensitive(name, "localhost");
}

bool origin_is_allowed(std::string_view origin) {
    if (origin == "vexa-app://localhost") return true;
#ifdef VEXA_ALLOW_DEV_ORIGIN
    if (origin == "http://127.0.0.1:5173") return true;
#endif
    return false;
}

bool request_is_from_foreign_page(std::string_view origin, std::string_view fetch_site, std::string_view fetch_mode) {
    if (!origin.empty() && !origin_is_allowed(origin)) return true;
    if (equals_ascii_case_insensitive(fetch_mode, "no-cors")) return true;
    if (fetch_site.empty() || equals_ascii_case_insensitive(fetch_site, "same-origin") ||
        equals_ascii_case_insensitive(fetch_site, "none"))
        return false;
    // "cross-site", "same-site" or a value no browser sends yet.
    return origin.empty();
}

bool token_matches(std::string_view presented, std::string_view expected) {
    // The length is not secret (always 64 hex characters); the content is.
    if (expected.empty() || presented.size() != expected.size()) return false;
    return sodium_memcmp(presented.data(), expected.data(), expected.size()) == 0;
}

// The capture proxy is called by provider SDKs and the frontier routes by the
// browser extension; neither can hold the per-run token, so each checks its
// callers itself (metering/proxy_forward.cpp, routes/frontier_routes.cpp).
bool path_skips_token(std::string_view path) {
    return path == "/health" || path.substr(0, 7) == "/proxy/" || path.substr(0, 10) == "/frontier/";
}

bool origin_is_browser_extension(std::string_view origin) {
    for (std::string_view scheme : {std::string_view("chrome-extension://"), std::string_view("moz-extension://")}) {
        if (origin.substr(0, scheme.size()) != scheme) continue;
        std::string_view id = origin.substr(scheme.size());
        if (id.empty() || id.size() > 64) return false;
        for (char c : id)
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
        return true;
    }
    return false;
}

bool path_accepts_query_token(std::string_view path) { return path.substr(0, 8) == "/stream/"; }

}  // namespace vexa::service
