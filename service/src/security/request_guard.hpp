// The checks every request passes before any endpoint runs: a loopback Host
// naming our port (a page on a foreign name, as in DNS rebinding, never gets
// in), the per-run local token compared in constant time, and CORS only for
// the app's own origin. Pure functions, so they are tested on their own.
#pragma once

#include <cstdint>
#include <string_view>

namespace vexa::service {

// "127.0.0.1:PORT" or "localhost:PORT" (the name in any letter case).
bool host_is_allowed(std::string_view host, std::uint16_t port);

// The app origin, and in development builds the page development server.
bool origin_is_allowed(std::string_view origin);

// Whether a browser made the request for a web page other than the app's.
// Browsers mark every request they make with Sec-Fetch-Site and
// Sec-Fetch-Mode, and a page cannot forge either or the Origin; programs
// (the providers' SDKs) send no Sec-Fetch-Site. So: a foreign Origin; a
// request from another site (a plain <img> or <script> carries no Origin at
// all, only "cross-site"); or one whose answer the page may not read
// ("no-cors"), from wherever. The app's own origin is another site to the
// loopback listener, so it is let through on its Origin. Empty views stand
// for headers that were not sent.
bool request_is_from_foreign_page(std::string_view origin, std::string_view fetch_site, std::string_view fetch_mode);

// Constant-time comparison of the presented token with the expected one.
bool token_matches(std::string_view presented, std::string_view expected);

// Paths answered without a token: the health probe, the capture proxy and
// the browser extension's reports (/frontier/), which check their callers
// themselves.
bool path_skips_token(std::string_view path);

// An origin a browser extension sends ("chrome-extension://<id>",
// "moz-extension://<id>"); a web page's origin never matches, so no web page
// can post readings to the extension's routes.
bool origin_is_browser_extension(std::string_view origin);

// Paths whose clients cannot set headers (server-sent event streams) and
// present the token in the "vexa_token" query member instead.
bool path_accepts_query_token(std::string_view path);

}  // namespace vexa::service
