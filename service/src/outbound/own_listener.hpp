// No outbound call may reach the service's own listener: an ntfy server,
// webhook or model endpoint aimed at it would send our own requests, with
// their tokens, through the capture proxy (or back into this service's
// routes). Every address a user or a sources file names is checked when it
// is saved, by its text; every connection is checked again as it opens, by
// the address its name resolved to, so a name that resolves to loopback
// (or changes to) is caught too. Any loopback or unspecified address with
// the listener's port counts: 0.0.0.0 and :: connect to this host, and
// 127.0.0.0/8 is all loopback.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <curl/curl.h>

namespace vexa::service::outbound {

struct OwnListener {
    std::string host;  // the bound address, as configured
    std::uint16_t port = 0;
};

inline constexpr const char* kOwnListener = "The address is Vexa's own; Vexa does not send to itself.";

// Whether host (a name or address literal, IPv6 with or without brackets)
// and port name the listener. Names are not looked up: "localhost" and its
// subdomains count as loopback.
bool names_own_listener(std::string_view host, std::uint16_t port, const OwnListener& own);

// The same for an http(s) URL, as libcurl reads it (its port, or the
// scheme's). A URL libcurl cannot read is not the listener's: the caller's
// own address check refuses it.
bool url_names_own_listener(std::string_view url, const OwnListener& own);

// Whether a resolved socket address is the listener.
bool address_is_own_listener(const sockaddr* address, socklen_t length, const OwnListener& own);

// Installed on a libcurl handle before its transfer: each connection it
// would open to the listener is refused, and fired() says so afterwards.
// Must outlive the transfer.
class ListenerGuard {
public:
    ListenerGuard(CURL* easy, const OwnListener& own);
    ListenerGuard(const ListenerGuard&) = delete;
    ListenerGuard& operator=(const ListenerGuard&) = delete;
    bool fired() const { return fired_; }

private:
    static curl_socket_t open_socket(void* self, curlsocktype purpose, curl_sockaddr* address);
    const OwnListener& own_;
    bool fired_ = false;
};

}  // namespace vexa::service::outbound
