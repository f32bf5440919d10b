/*
 * Keeps the API base behind a mutex and takes API base text apart into host and port. read hands
 * out a copy made under the lock, so a later set can't change what a caller holds.
 */
#include "app_state/api_base_state.hpp"

#include "support/ascii.hpp"

namespace vexa::app_state {

void ApiBaseState::set(std::string api_base) {
    std::lock_guard lock(mutex_);
    api_base_ = std::move(api_base);
}

Result<std::string> ApiBaseState::read() const {
    std::lock_guard lock(mutex_);
    if (!api_base_) return fail(ErrorKind::Other, "Desktop API base is unavailable.");
    return *api_base_;
}

ApiBaseState& api_base_state() {
    static ApiBaseState state;
    return state;
}

Result<std::string> read_api_base() { return api_base_state().read(); }

std::string api_base_for_port(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

namespace {

std::string_view trim(std::string_view s) { return trim_ascii_whitespace(s); }

std::optional<std::uint16_t> parse_port(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : s) {
        if (!is_ascii_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so value never passes 655359 and a long run of digits can't
        // wrap. Leading zeros are accepted: "+08000" gives 8000.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace

std::optional<ApiBaseAddress> parse_api_base(std::string_view text) {
    std::string_view rest = trim(text);
    if (rest.starts_with("http://")) {
        rest.remove_prefix(7);
    } else if (rest.starts_with("https://")) {
        rest.remove_prefix(8);
    } else {
        return std::nullopt;
    }
    // Without a slash find gives npos and the whole rest is the authority. A rest of
    // "[a:b]:8000/x" gives "[a:b]:8000".
    std::string_view authority = trim(rest.substr(0, rest.find('/')));
    if (authority.empty()) return std::nullopt;
    // The last colon is the separator, so the colon inside "[a:b]" stays in the host, which ends
    // as "a:b" with port 8000.
    auto colon = authority.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view host = trim(authority.substr(0, colon));
    while (!host.empty() && (host.front() == '[' || host.front() == ']')) host.remove_prefix(1);
    while (!host.empty() && (host.back() == '[' || host.back() == ']')) host.remove_suffix(1);
    if (host.empty()) return std::nullopt;
    auto port = parse_port(trim(authority.substr(colon + 1)));
    if (!port) return std::nullopt;
    return ApiBaseAddress{std::string(host), *port};
}

}  // namespace vexa::app_state
