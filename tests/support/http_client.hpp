// The HTTP/1.1 client tests and benchmarks call the running service with
// (on 127.0.0.1): a call's method, target, headers and body go out as given,
// with only Host, Content-Length (for a body or a POST, PUT or PATCH) and
// Connection added; nothing is compressed, decompressed or followed. A call
// answers its status, headers and body, or a failure with a fixed message.
// A body can be read piece by piece as it arrives (event streams), and one
// client can keep its connection between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/http_wire.hpp"
#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::test {

struct HttpReply {
    int status = 0;
    HttpHeaders headers;   // as they arrived
    std::string body;      // empty when the call read it piece by piece
    bool stopped = false;  // the piece reader asked to stop before the end

    std::string header(std::string_view name) const { return header_value(headers, name); }
    bool has_header(std::string_view name) const { return vexa::test::has_header(headers, name); }
};

struct HttpCall {
    std::string method = "GET";
    std::string target = "/";
    HttpHeaders headers;
    std::string body;
    std::string content_type;  // sent as Content-Type when not empty
    // Takes the body's pieces as they arrive instead of HttpReply::body;
    // false stops reading (the connection is then dropped).
    std::function<bool(std::string_view)> on_body;
};

enum class Connection { CloseAfterEach, KeepAlive };

struct HttpClientOptions {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds write_timeout{20'000};
    // Each wait for answer bytes.
    std::chrono::milliseconds read_timeout{20'000};
    Connection connection = Connection::CloseAfterEach;
};

inline constexpr const char* kConnectFailed = "could not connect";
inline constexpr const char* kWriteFailed = "could not send the request";

class HttpClient {
public:
    explicit HttpClient(std::uint16_t port, HttpClientOptions options = {}) : port_(port), options_(options) {}

    Result<HttpReply> send(const HttpCall& call);
    Result<HttpReply> get(const std::string& target, const HttpHeaders& headers = {});
    Result<HttpReply> post(const std::string& target, const HttpHeaders& headers, std::string body,
                           std::string content_type = "application/json");
    Result<HttpReply> put(const std::string& target, const HttpHeaders& headers, std::string body,
                          std::string content_type = "application/json");
    Result<HttpReply> del(const std::string& target, const HttpHeaders& headers = {});

private:
    Result<void> open_connection();
    Result<HttpReply> exchange(const HttpCall& call);

    std::uint16_t port_;
    HttpClientOptions options_;
    UniqueFd fd_;  // kept between calls with Connection::KeepAlive
};

// The failure's message, or "ok": for a test's failure text.
template <class T>
std::string failure_text(const Result<T>& r) {
    return r ? std::string("ok") : r.error().message;
}

}  // namespace vexa::test
