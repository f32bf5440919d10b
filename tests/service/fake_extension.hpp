// The browser extension's side of the wire: raw HTTP to the running
// service with a JSON body, no local token, an optional Origin and whatever
// content type a case needs.
#pragma once

#include <memory>
#include <string>

#include "service/service_client.hpp"

namespace vexa::test {

struct FakeExtension {
    static constexpr const char* kOrigin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop";
    const ServiceProcess& service;

    std::string request_bytes(const std::string& path, const std::string& body, const std::string& content_type,
                              const std::string& origin) const {
        std::string bytes = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service.port()) + "\r\n";
        if (!origin.empty()) bytes += "Origin: " + origin + "\r\n";
        if (!content_type.empty()) bytes += "Content-Type: " + content_type + "\r\n";
        return bytes + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    }
    HttpAnswer post_to(const std::string& path, const std::string& body,
                       const std::string& content_type = "application/json",
                       const std::string& origin = kOrigin) const {
        return raw_exchange(service.port(), request_bytes(path, body, content_type, origin));
    }
    HttpAnswer post(const std::string& body, const std::string& content_type = "application/json",
                    const std::string& origin = kOrigin) const {
        return post_to("/frontier/heartbeat", body, content_type, origin);
    }
    HttpAnswer report(const Json& tab) const { return post(tab.dump()); }
    HttpAnswer claim(const Json& body) const { return post_to("/frontier/handoff/claim", body.dump()); }
    // A claim sent now whose answer (after its wait) is read later.
    std::unique_ptr<SentRequest> start_claim(const Json& body) const {
        return std::make_unique<SentRequest>(
            service.port(), request_bytes("/frontier/handoff/claim", body.dump(), "application/json", kOrigin));
    }
    HttpAnswer result(const Json& body) const { return post_to("/frontier/handoff/result", body.dump()); }
};

}  // namespace vexa::test
