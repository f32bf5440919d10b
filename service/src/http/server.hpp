// The service's HTTP/1.1 server. One I/O thread (Asio) accepts connections
// and reads request heads and bodies asynchronously, each against a
// deadline, so an idle or trickling connection costs a socket and a little
// memory but never a thread. A complete request runs on its lane's worker
// pool, which grows with the number of requests being answered (a page's
// poll takes milliseconds, a proxied call seconds, an event stream minutes),
// so a lane full of long calls never delays another lane's; the worker
// writes the answer, streamed bodies included, and hands the connection
// back to the I/O thread for its next request. A route may also give a
// quick answer: one already at hand (a kept text, a fixed record), given
// and written on the I/O thread, which spares the hand-off to a worker and
// back (most of a cheap poll's cost).
//
// A handler reads an http::Request (method, decoded path, raw target,
// headers, params, body, matches, remote address) and fills an
// http::Response (status, headers, and a body or a stream, sized or
// chunked); both are this folder's own plain records.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "http/connection_table.hpp"
#include "support/result.hpp"

namespace vexa::http {
struct Request;
struct Response;
}  // namespace vexa::http

namespace vexa::service {

using Handler = std::function<void(const http::Request&, http::Response&)>;

// A route's own bound on request bodies. A body over it is not read:
// on_too_large answers instead of the route (the server's own refusal when
// empty), and the connection closes after the answer.
struct BodyLimit {
    std::size_t max_bytes = 0;  // 0: the server's default
    Handler on_too_large;
};

// A route's answer from what is already at hand, given on the I/O thread.
// It must not wait for anything (no lock another thread may hold long, no
// file, no upstream): when its answer is not ready at once it returns
// false, leaving res as it found it, and the route's handler answers on a
// worker. Its answer has a plain body (a stream goes out from a
// worker).
using QuickAnswer = std::function<bool(const http::Request&, http::Response&)>;

// Requests are answered in lanes, each with workers and body room of its
// own: callers of one kind (programs without the local token, say) can
// take all of their own lane's and nothing of another's. The guard puts
// each request in its lane; a request refused before the guard runs (a
// malformed head) and a lane the options do not have mean lane 0.
struct Lane {
    std::size_t max_workers = 1024;
    // Every request body the lane's requests hold at once.
    std::size_t body_budget_bytes = 256 * 1024 * 1024;
    // Requests that may wait for one of the lane's workers; beyond that the
    // server answers 503 at once, from the I/O thread, and closes: a busy
    // connection cannot be evicted for a newcomer, so an unbounded queue
    // would let one lane fill the connection caps.
    std::size_t max_waiting = 1024;
};

struct HttpOptions {
    std::size_t default_body_bytes = 1024 * 1024;
    std::vector<Lane> lanes{Lane{}};
    std::size_t max_head_bytes = 32 * 1024;
    std::size_t max_target_bytes = 8 * 1024;
    // From a new connection, or a request's first byte, to the end of its head.
    std::chrono::milliseconds head_timeout{10'000};
    // Between requests on a kept-alive connection (it holds no thread meanwhile).
    std::chrono::milliseconds idle_timeout{30'000};
    // From the end of the head to the end of the body.
    std::chrono::milliseconds body_timeout{30'000};
    // Each wait for the peer to take answer bytes.
    std::chrono::milliseconds write_timeout{10'000};
    // Reading (and dropping) what a peer still sends after the answer that
    // ends its connection, so it reads that answer instead of a reset.
    std::chrono::milliseconds linger{2'000};
    ConnectionCaps caps;
};

enum class GuardVerdict { Continue, Answered };
struct GuardDecision {
    GuardVerdict verdict = GuardVerdict::Continue;
    std::size_t lane = 0;  // where the request (or the guard's answer) is served
};
// Runs on the I/O thread for every request once its head is read, before
// routing and before the body is read: keep it free of blocking work.
using Guard = std::function<GuardDecision(const http::Request&, http::Response&)>;
// Fills the server's own refusals (malformed head, no route, body too
// large, a handler's exception) for a status with a fixed detail text.
using OwnAnswer = std::function<void(const http::Request&, http::Response&, int status, const char* detail)>;
using RequestLog = std::function<void(const http::Request&)>;
using AnswerLog = std::function<void(const http::Request&, const http::Response&)>;

namespace http_detail {
struct ServerCore;
class Connection;
}  // namespace http_detail

// An answer a handler leaves for later (a long poll's) instead of waiting
// for it on its worker: the request then holds no thread while it waits.
// It is answered once, by whichever comes first: give() from any thread, or
// the end of its wait, which answers with the handler's on_timeout. Its
// answer has a plain body.
class LaterAnswer {
public:
    using Fill = std::function<void(http::Response&)>;

    // Takes the right to answer: true for the first caller only (the end of
    // the wait takes it too). Whoever got true must call give() once.
    bool decide() { return !decided_.exchange(true); }
    void give(Fill fill) { deliver_(std::move(fill)); }

private:
    friend class http_detail::Connection;
    std::atomic<bool> decided_{false};
    std::function<void(Fill)> deliver_;
};

// Handed to the handler of a PostLater route.
class Parking {
public:
    // Leaves the request's answer for later, waiting at most `wait`; the
    // handler leaves res alone from here on.
    std::shared_ptr<LaterAnswer> park(std::chrono::milliseconds wait, LaterAnswer::Fill on_timeout) {
        parked_ = true;
        return park_(wait, std::move(on_timeout));
    }
    bool parked() const { return parked_; }

    std::function<std::shared_ptr<LaterAnswer>(std::chrono::milliseconds, LaterAnswer::Fill)> park_;

private:
    bool parked_ = false;
};

using LaterHandler = std::function<void(const http::Request&, http::Response&, Parking&)>;

class HttpServer {
public:
    explicit HttpServer(HttpOptions options = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // The pattern is a regular expression over the whole decoded path; the
    // first route registered that matches answers. HEAD uses the GET routes.
    HttpServer& Get(const std::string& pattern, Handler handler, BodyLimit limit = {});
    // A GET route whose answer is often at hand: quick first, handler when it declines.
    HttpServer& GetQuick(const std::string& pattern, QuickAnswer quick, Handler handler);
    HttpServer& Post(const std::string& pattern, Handler handler, BodyLimit limit = {});
    // A POST route whose handler may park its answer (see LaterAnswer).
    HttpServer& PostLater(const std::string& pattern, LaterHandler handler, BodyLimit limit = {});
    HttpServer& Put(const std::string& pattern, Handler handler, BodyLimit limit = {});
    HttpServer& Patch(const std::string& pattern, Handler handler, BodyLimit limit = {});
    HttpServer& Delete(const std::string& pattern, Handler handler, BodyLimit limit = {});
    HttpServer& Options(const std::string& pattern, Handler handler, BodyLimit limit = {});

    void set_guard(Guard guard);
    void set_own_answer(OwnAnswer answer);
    void set_exception_log(RequestLog log);
    void set_answer_log(AnswerLog log);  // after each answer is written

    // Listens on host:port with the kernel's largest backlog. SO_REUSEADDR
    // only, never SO_REUSEPORT: no second process can listen on the port.
    // The connection caps shrink to fit the open-file limit in force.
    Result<void> bind(const std::string& host, std::uint16_t port);
    // Serves on the calling thread until stop(), then waits for every
    // request being answered to end.
    Result<void> run();
    void stop();  // from any thread
    bool is_running() const;
    // Runs in stop(), on the stopping thread: a handler that waits (an event
    // stream) wakes through it and ends, so the stop does not wait on it.
    // Registered before run(), with the routes.
    void on_stop(std::function<void()> hook);
    std::uint16_t port() const;

private:
    HttpServer& add(const char* method, const std::string& pattern, Handler handler, BodyLimit limit,
                    QuickAnswer quick = {}, LaterHandler later = {});
    std::unique_ptr<http_detail::ServerCore> core_;
    std::vector<std::function<void()>> stop_hooks_;
};

}  // namespace vexa::service
