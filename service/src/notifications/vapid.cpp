#include "notifications/vapid.hpp"

#include <charconv>
#include <nlohmann/json.hpp>

#include "crypto/base64.hpp"
#include "notifications/push_crypto.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

namespace {

bool host_char(char c) { return is_ascii_alnum(c) || c == '-' || c == '.'; }

bool loopback_host(std::string_view host) { return host == "127.0.0.1" || host == "localhost" || host == "[::1]"; }

bool control_free(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

Result<std::string> push_endpoint_origin(std::string_view endpoint) {
    const auto bad = [] { return fail(ErrorKind::InvalidInput, kBadEndpoint); };
    const auto sep = endpoint.find("://");
    if (sep == std::string_view::npos) return bad();
    const std::string scheme = ascii_lowercase(endpoint.substr(0, sep));
    if (scheme != "https" && scheme != "http") return bad();
    if (!control_free(endpoint) || endpoint.find(' ') != std::string_view::npos) return bad();
    std::string_view rest = endpoint.substr(sep + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) return bad();

    std::string_view host = authority;
    std::string_view port_text;
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return bad();
        port_text = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port_text.empty() && !port_text.starts_with(':')) return bad();
        if (!port_text.empty()) port_text.remove_prefix(1);
        // Only the IPv6 loopback is taken in brackets: push services have names.
        if (host != "[::1]") return bad();
    } else {
        if (const auto colon = host.rfind(':'); colon != std::string_view::npos) {
            port_text = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
        if (host.empty()) return bad();
        for (char c : host)
            if (!host_char(c)) return bad();
    }
    unsigned port = 0;
    if (!port_text.empty()) {
        const auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
        if (ec != std::errc{} || end != port_text.data() + port_text.size() || port == 0 || port > 65535) return bad();
    }
    const std::string lower_host = ascii_lowercase(host);
    if (scheme == "http" && !loopback_host(lower_host)) return bad();
    std::string origin = scheme + "://" + lower_host;
    const unsigned default_port = scheme == "https" ? 443 : 80;
    if (port != 0 && port != default_port) origin += ":" + std::to_string(port);
    return origin;
}

Result<std::string> vapid_token(const VapidKey& key, std::string_view audience, std::string_view subject,
                                std::int64_t expires_unix) {
    if (!(subject.starts_with("mailto:") || subject.starts_with("https://")) || subject.size() <= 8 ||
        !control_free(subject))
        return fail(ErrorKind::InvalidInput, kBadVapidSubject);
    auto raw_private = base64url_decode(key.private_key);
    if (!raw_private) return fail(ErrorKind::InvalidInput, kBadVapidKey);
    auto pair = push_crypto::key_from_private(*raw_private);
    if (!pair || base64url_encode(pair->public_key) != key.public_key)
        return fail(ErrorKind::InvalidInput, kBadVapidKey);

    const nlohmann::json claims = {
        {"aud", std::string(audience)}, {"exp", expires_unix}, {"sub", std::string(subject)}};
    std::string signing_input =
        base64url_encode(R"({"typ":"JWT","alg":"ES256"})") + "." + base64url_encode(claims.dump());
    VEXA_ASSIGN_OR_RETURN(std::string signature, push_crypto::es256_sign(pair->key.get(), signing_input));
    return signing_input + "." + base64url_encode(signature);
}

}  // namespace vexa::service::notifications
