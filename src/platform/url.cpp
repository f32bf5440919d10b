/*
 * Splits a URL into scheme, host, port and path, and builds an origin string from such a record.
 * parse_url consumes the text from left to right and drops user info, query and fragment.
 * origin_of compares schemes exactly, so it relies on the lower-casing done in parse_url.
 */
#include "platform/url.hpp"

#include <charconv>

#include "support/ascii.hpp"

namespace platform {
namespace {

using vexa::ascii_lowercase;

bool valid_scheme(std::string_view s) {
    if (s.empty() || !vexa::is_ascii_alpha(s[0])) return false;
    for (char c : s)
        if (!vexa::is_ascii_alnum(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// origin_of also uses nullopt here to tell that a scheme is not special.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return std::nullopt;
}

}  // namespace

std::optional<Url> parse_url(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto scheme = text.substr(0, colon);
    if (!valid_scheme(scheme)) return std::nullopt;
    Url url;
    url.scheme = ascii_lowercase(scheme);
    std::string_view rest = text.substr(colon + 1);
    if (rest.starts_with("//")) {
        url.has_authority = true;
        rest.remove_prefix(2);
        const auto end = rest.find_first_of("/?#");
        std::string_view authority = rest.substr(0, end);
        // substr(npos) would throw, so an authority that ends the text leaves an empty rest and an
        // empty path.
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // Must precede the port split: in "user:pw@host" the last colon would yield "pw@host" as
        // the port and fail.
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        std::string_view host = authority;
        std::string_view port_text;
        if (host.starts_with('[')) {
            const auto close = host.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            port_text = host.substr(close + 1);
            // The brackets stay in the host: "[::1]:8080" gives "[::1]" and 8080.
            host = host.substr(0, close + 1);
            if (!port_text.empty() && port_text[0] != ':') return std::nullopt;
            if (!port_text.empty()) port_text.remove_prefix(1);
        } else if (const auto pc = host.rfind(':'); pc != std::string_view::npos) {
            port_text = host.substr(pc + 1);
            host = host.substr(0, pc);
        }
        if (!port_text.empty()) {
            unsigned value = 0;
            const auto* first = port_text.data();
            const auto* last = first + port_text.size();
            const auto [ptr, ec] = std::from_chars(first, last, value);
            // Trailing text as in "80x" leaves ptr short of last; a number too big for unsigned
            // sets ec.
            if (ec != std::errc{} || ptr != last || value > 65535) return std::nullopt;
            url.port = static_cast<std::uint16_t>(value);
        }
        url.host = ascii_lowercase(host);
    }
    const auto end = rest.find_first_of(url.has_authority ? "?#" : "?#");
    url.path = std::string(rest.substr(0, end));
    return url;
}

std::string origin_of(const Url& url) {
    const bool special = default_port(url.scheme).has_value();
    if (!url.has_authority || url.host.empty() || url.scheme == "file" || (!special && url.scheme == "blob"))
        return "null";
    std::string out = url.scheme + "://" + url.host;
    if (url.port && url.port != default_port(url.scheme)) out += ":" + std::to_string(*url.port);
    return out;
}

}  // namespace platform
