// The browser extension's side of the wire: raw HTTP to the running
// service with a JSON body, no local token, an optional Origin and whatever
// content type a case needs.
#pragma once

#include <string>

#include "service/service_client.hpp"

namespace vexa::test {

struct FakeExtension {
    static constexpr const char* kOrigin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    const ServiceProcess& service;

    HttpAnswer post_to(const std::string& path, const std::string& body,
                       const std::string& content_type = "application/json",
                       const std::string& origin = kOrigin) const {
        std::string bytes = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
        if (!origin.empty()) bytes += "Origin: " + origin + "\r\n";
        if (!content_type.empty()) bytes += "Content-Type: " + content_type + "\r\n";
        bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        return raw_exchange(service.port(), bytes);
    }
    HttpAnswer post(const std::string& body, const std::string& content_type = "application/json",
                    const std::string& origin = kOrigin) const {
        return post_to("/frontier/heartbeat", body, content_type, origin);
    }
    HttpAnswer report(const Json& tab) const { return post(tab.dump()); }
    HttpAnswer claim(const Json& body) const { return post_to("/frontier/handoff/claim", body.dump()); }
    HttpAnswer result(const Json& body) const { return post_to("/frontier/handoff/result", body.dump()); }
};

}  // namespace vexa::test
