#include "outbound/own_listener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <memory>

#include "support/ascii.hpp"

namespace vexa::service::outbound {

namespace {

bool local_v4(const in_addr& a) {
    const auto first = static_cast<unsigned char>(ntohl(a.s_addr) >> 24);
    return first == 127 || first == 0;  // loopback, or "this host"
}

bool local_v6(const in6_addr& a) {
    if (IN6_IS_ADDR_LOOPBACK(&a) || IN6_IS_ADDR_UNSPECIFIED(&a)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&a)) {
        in_addr v4{};
        std::memcpy(&v4, a.s6_addr + 12, 4);
        return local_v4(v4);
    }
    return false;
}

// The host as an address or name alone: no brackets, zone or final dot, in lower case.
std::string bare_host(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (auto zone = host.find('%'); zone != std::string_view::npos) host = host.substr(0, zone);
    while (!host.empty() && host.back() == '.') host.remove_suffix(1);
    return ascii_lowercase(host);
}

bool local_host(std::string_view raw) {
    const std::string host = bare_host(raw);
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return local_v4(v4);
    in6_addr v6{};
    if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return local_v6(v6);
    return false;
}

struct CurlUrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlTextDeleter {
    void operator()(char* p) const { curl_free(p); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

CurlText url_part(CURLU* u, CURLUPart part, unsigned flags) {
    char* out = nullptr;
    if (curl_url_get(u, part, &out, flags) != CURLUE_OK) return nullptr;
    return CurlText(out);
}

}  // namespace

bool names_own_listener(std::string_view host, std::uint16_t port, const OwnListener& own) {
    if (port != own.port) return false;
    return local_host(host) || (!own.host.empty() && bare_host(host) == bare_host(own.host));
}

bool url_names_own_listener(std::string_view url, const OwnListener& own) {
    std::unique_ptr<CURLU, CurlUrlDeleter> u(curl_url());
    if (!u) return false;
    const std::string text(url);
    // libcurl writes numeric IPv4 forms ("127.1", "0x7f000001") out as dotted quads.
    if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    CurlText host = url_part(u.get(), CURLUPART_HOST, 0);
    CurlText port = url_part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || !port) return false;
    unsigned long number = std::strtoul(port.get(), nullptr, 10);
    if (number == 0 || number > 65535) return false;
    return names_own_listener(host.get(), static_cast<std::uint16_t>(number), own);
}

bool address_is_own_listener(const sockaddr* address, socklen_t length, const OwnListener& own) {
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in in{};
        std::memcpy(&in, address, sizeof in);
        if (ntohs(in.sin_port) != own.port) return false;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return local_v4(in.sin_addr) || names_own_listener(text, own.port, own);
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 in{};
        std::memcpy(&in, address, sizeof in);
        if (ntohs(in.sin6_port) != own.port) return false;
        char text[INET6_ADDRSTRLEN] = {};
        inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
        return local_v6(in.sin6_addr) || names_own_listener(text, own.port, own);
    }
    return false;
}

ListenerGuard::ListenerGuard(CURL* easy, const OwnListener& own) : own_(own) {
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &ListenerGuard::open_socket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
}

curl_socket_t ListenerGuard::open_socket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* guard = static_cast<ListenerGuard*>(self);
    if (address_is_own_listener(&address->addr, address->addrlen, guard->own_)) {
        guard->fired_ = true;
        return CURL_SOCKET_BAD;  // the connection is never made
    }
    // libcurl owns and closes the socket from here on.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace vexa::service::outbound
