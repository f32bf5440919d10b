// The HTTP/1.1 server the tests' fake peers (providers, model runtimes,
// delivery services, organisation APIs) answer from, over plain TCP or TLS
// on a free 127.0.0.1 port. It is deliberately not the service's own server:
// a fake must frame its answers independently of the code under test, and
// some must break framing on purpose (a stream cut before its last chunk, a
// body shorter than its length). One thread per connection, kept alive
// between requests until the client closes it; stopping ends every
// connection and waits for the handlers running.
//
// A handler fills a PeerAnswer: a whole body (sent with Content-Length), or
// a stream written piece by piece as chunks or under a length it announces.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/http_wire.hpp"
#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::test {

struct PeerRequest {
    std::string method;
    std::string target;   // as it arrived
    std::string path;     // the target before '?', percent-decoded
    HttpHeaders headers;  // as they arrived
    // The query's and a form-encoded body's fields, decoded ('+' is a space).
    std::multimap<std::string, std::string> params;
    std::string body;                  // chunked framing taken off
    std::vector<std::string> matches;  // the route pattern's groups; [0] the whole path

    std::string header(std::string_view name) const { return header_value(headers, name); }
    bool has_header(std::string_view name) const { return vexa::test::has_header(headers, name); }
    bool has_param(const std::string& name) const { return params.count(name) != 0; }
    std::string param(const std::string& name) const;
};

// Where a streamed answer's pieces go.
class PieceSink {
public:
    virtual ~PieceSink() = default;
    // False once the client has gone.
    virtual bool write(std::string_view piece) = 0;
};

struct PeerAnswer {
    int status = 200;
    HttpHeaders headers;
    std::string body;
    // A streamed answer: true once it is whole (a chunked one then gets its
    // last chunk), false to break off where it is (the connection closes).
    std::function<bool(PieceSink&)> stream;
    std::optional<std::size_t> stream_length;  // a sized stream; chunked without

    void set_header(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    void set_body(std::string text, std::string type) {
        body = std::move(text);
        set_header("Content-Type", std::move(type));
    }
    void stream_chunked(std::string type, std::function<bool(PieceSink&)> writer) {
        set_header("Content-Type", std::move(type));
        stream = std::move(writer);
    }
    void stream_sized(std::size_t length, std::string type, std::function<bool(PieceSink&)> writer) {
        stream_chunked(std::move(type), std::move(writer));
        stream_length = length;
    }
};

using PeerHandler = std::function<void(const PeerRequest&, PeerAnswer&)>;

// PEM files of the certificate and key an HTTPS peer presents.
struct TlsFiles {
    std::string cert, key;
};

namespace peer_detail {
struct TlsContext;
struct Link;
}  // namespace peer_detail

class HttpPeer {
public:
    HttpPeer();
    explicit HttpPeer(TlsFiles tls);
    ~HttpPeer();
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    // Routes, registered before start(): the first whose method matches and
    // whose pattern matches the whole decoded path answers; none gives 404.
    HttpPeer& route(std::string method, const std::string& pattern, PeerHandler handler);
    HttpPeer& get(const std::string& pattern, PeerHandler handler) { return route("GET", pattern, std::move(handler)); }
    HttpPeer& post(const std::string& pattern, PeerHandler handler) {
        return route("POST", pattern, std::move(handler));
    }
    // Sees every request before routing (also those no route answers).
    void on_arrival(std::function<void(const PeerRequest&)> hook) { arrival_ = std::move(hook); }

    // Binds a free loopback port and serves from a thread of its own.
    Result<void> start();
    void stop();
    bool stopping() const { return stopping_.load(); }
    // For a handler standing in for a stalled peer: returns once the peer is
    // stopping (the test is over), or after `most`, so no stall outlives the
    // test that made it.
    void hold_until_stopping(std::chrono::milliseconds most) const;

    std::uint16_t port() const { return port_; }
    std::string base() const;  // "http://127.0.0.1:<port>" (https with TLS)

private:
    struct Route {
        std::string method;
        std::regex pattern;
        PeerHandler handler;
    };
    struct Accepted {
        std::thread thread;
        int fd = -1;  // shut down by stop(); -1 once the connection closed it
        bool done = false;
    };

    void accept_loop();
    void serve(Accepted& connection, UniqueFd fd);
    // Answers requests on one connection until either side ends it.
    void converse(peer_detail::Link& link);
    void answer(peer_detail::Link& link, PeerRequest& request, bool keep);
    void reap_finished();

    std::vector<Route> routes_;
    std::function<void(const PeerRequest&)> arrival_;
    std::unique_ptr<peer_detail::TlsContext> tls_;
    UniqueFd listener_;
    UniqueFd wake_;  // an eventfd that ends the accept loop
    std::uint16_t port_ = 0;
    std::thread acceptor_;
    std::atomic<bool> stopping_{false};
    std::mutex mu_;
    std::list<Accepted> connections_;
};

}  // namespace vexa::test
