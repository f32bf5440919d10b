// Local stand-ins for the delivery services (Telegram Bot API, Pushover,
// ntfy, Twilio, Slack and Discord webhooks, a plain webhook): one HTTP and
// one HTTPS server on loopback that record every request and answer in each
// service's own wire format, or with a status, body or stall set per path.
#pragma once

#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/http_peer.hpp"

namespace vexa::test {

struct SeenRequest {
    std::string method, path, body;
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string header(const std::string& lower_name) const {
        auto it = headers.find(lower_name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct CannedAnswer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    bool stall = false;  // hold the request until the client gives up
};

class FakeDeliveryPeers {
public:
    // cert/key: a certificate for 127.0.0.1 (the HTTPS server is started only with one).
    FakeDeliveryPeers(const std::string& cert = "", const std::string& key = "") {
        start(http_);
        if (!cert.empty()) {
            tls_ = std::make_unique<HttpPeer>(TlsFiles{cert, key});
            start(*tls_);
        }
    }
    ~FakeDeliveryPeers() {
        stopping_ = true;
        http_.stop();
        if (tls_) tls_->stop();
    }

    std::string http_base() const { return http_.base(); }
    // Without a certificate: an address of the right shape that nothing answers.
    std::string https_base() const { return tls_ ? tls_->base() : std::string("https://127.0.0.1:0"); }

    // Answers requests whose path contains the text with this instead.
    void answer(const std::string& path_part, CannedAnswer a) {
        std::lock_guard l(mu_);
        canned_[path_part] = std::move(a);
    }
    void clear_answers() {
        std::lock_guard l(mu_);
        canned_.clear();
    }
    std::vector<SeenRequest> seen() const {
        std::lock_guard l(mu_);
        return seen_;
    }
    std::size_t count() const {
        std::lock_guard l(mu_);
        return seen_.size();
    }

private:
    void start(HttpPeer& s) {
        auto handle = [this](const PeerRequest& req, PeerAnswer& res) {
            CannedAnswer a = default_answer(req.path);
            {
                std::lock_guard l(mu_);
                SeenRequest r{req.method, req.path, req.body, {}};
                for (const auto& [k, v] : req.headers) {
                    std::string name = k;
                    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    r.headers.emplace(name, v);
                }
                if (req.method == "GET" && !req.params.empty()) {
                    r.path += "?";
                    for (const auto& [k, v] : req.params) r.path += k + "=" + v + "&";
                }
                seen_.push_back(std::move(r));
                for (const auto& [part, canned] : canned_)
                    if (req.path.find(part) != std::string::npos) a = canned;
            }
            if (a.stall)
                for (int i = 0; i < 150 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.status = a.status;
            if (!a.body.empty()) res.set_body(a.body, a.type);
        };
        s.post(R"(/.*)", handle);
        s.get(R"(/.*)", handle);
        auto started = s.start();
        if (!started) throw std::runtime_error(started.error().message);
    }

    static CannedAnswer default_answer(const std::string& path) {
        if (path.find("/sendMessage") != std::string::npos) return {200, R"({"ok":true,"result":{"message_id":7}})"};
        if (path.find("/getUpdates") != std::string::npos) return {200, R"({"ok":true,"result":[]})"};
        if (path.find("/1/messages.json") != std::string::npos) return {200, R"({"status":1,"request":"r1"})"};
        if (path.find("/Messages.json") != std::string::npos) return {201, R"({"sid":"SM1","status":"queued"})"};
        if (path.find("/slack") != std::string::npos) return {200, "ok", "text/plain"};
        if (path.find("/discord") != std::string::npos) return {204, ""};
        return {200, R"({"id":"n1"})"};
    }

    HttpPeer http_;
    std::unique_ptr<HttpPeer> tls_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mu_;
    std::vector<SeenRequest> seen_;
    std::map<std::string, CannedAnswer> canned_;
};

}  // namespace vexa::test
