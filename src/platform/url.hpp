// A small URL splitter for navigation decisions: scheme and host lower-cased,
// optional port, and the path. For URLs without an authority ("about:blank",
// "blob:...", "mailto:...") the path is everything after "scheme:" up to the
// query or fragment, so "blob:vexa-app://localhost/x" has the path
// "vexa-app://localhost/x".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct Url {
    std::string scheme;  // lower-cased, without ':'
    bool has_authority = false;
    std::string host;  // lower-cased; empty without an authority
    std::optional<std::uint16_t> port;
    std::string path;
};

// nullopt when the text has no valid scheme or an invalid port.
std::optional<Url> parse_url(std::string_view text);

// The ASCII serialisation of the URL's origin: "scheme://host[:port]" for
// http, https, ws, wss, ftp and any scheme with an authority and a host;
// "null" for opaque origins (data, mailto, file, about, ...). The port is left
// out when it is the scheme's default.
std::string origin_of(const Url& url);

}  // namespace platform
