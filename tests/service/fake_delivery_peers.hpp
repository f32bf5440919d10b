// Local stand-ins for the delivery services (Telegram Bot API, Pushover,
// ntfy, Twilio, Slack and Discord webhooks, a plain webhook): one HTTP and
// one HTTPS server on loopback that record every request and answer in each
// service's own wire format, or with a status, body or stall set per path.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
        serve(http_);
        http_port_ = http_.bind_to_any_port("127.0.0.1");
        http_thread_ = std::thread([this] { http_.listen_after_bind(); });
        if (!cert.empty()) {
            tls_ = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
            serve(*tls_);
            tls_port_ = tls_->bind_to_any_port("127.0.0.1");
            tls_thread_ = std::thread([this] { tls_->listen_after_bind(); });
        }
    }
    ~FakeDeliveryPeers() {
        stopping_ = true;
        http_.stop();
        if (tls_) tls_->stop();
        if (http_thread_.joinable()) http_thread_.join();
        if (tls_thread_.joinable()) tls_thread_.join();
    }

    std::string http_base() const { return "http://127.0.0.1:" + std::to_string(http_port_); }
    std::string https_base() const { return "https://127.0.0.1:" + std::to_string(tls_port_); }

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
    template <class Server>
    void serve(Server& s) {
        auto handle = [this](const httplib::Request& req, httplib::Response& res) {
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
            if (!a.body.empty()) res.set_content(a.body, a.type);
        };
        s.Post(R"(/.*)", handle);
        s.Get(R"(/.*)", handle);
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

    httplib::Server http_;
    std::unique_ptr<httplib::SSLServer> tls_;
    int http_port_ = 0, tls_port_ = 0;
    std::thread http_thread_, tls_thread_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mu_;
    std::vector<SeenRequest> seen_;
    std::map<std::string, CannedAnswer> canned_;
};

}  // namespace vexa::test
