/*
 * Plays the server side of HTTP/1.1 on the loopback address, plain or under TLS, with answers
 * supplied by handlers. start() opens the listener and an accepting thread; each connection gets
 * its own thread, which reads requests in a loop, reports each to the arrival hook and answers
 * with the first route that matches. Routes are read without a lock, so they must be added before
 * start(). The connection list and its descriptors are guarded by mu_. stop() ends the accepting
 * thread first, then shuts the sockets down and joins their threads.
 */
#include "support/http_peer.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "support/ascii.hpp"
#include "support/tcp_io.hpp"

namespace vexa::test {

using Clock = std::chrono::steady_clock;

namespace {

// A kept connection waits for its next request until the client or stop() ends it.
constexpr std::chrono::hours kIdleWait{24};
constexpr std::chrono::seconds kReadWait{30};
constexpr std::chrono::seconds kWriteWait{30};
constexpr std::size_t kMaxHead = 256 * 1024;

// Splits "a=1&&b" into a with "1" and b with an empty value; empty fields are skipped. Only the
// first "=" separates, so "a=b=c" gives a the value "b=c". The loop ends because at moves one past
// the end after the last field.
void add_fields(std::string_view text, std::multimap<std::string, std::string>& params) {
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('&', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view field = text.substr(at, end - at);
        if (!field.empty()) {
            std::size_t eq = field.find('=');
            params.emplace(
                percent_decode(field.substr(0, eq), Plus::Blank),
                eq == std::string_view::npos ? std::string() : percent_decode(field.substr(eq + 1), Plus::Blank));
        }
        at = end + 1;
    }
}

const char* reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 201: return "Created";
        case 204: return "No Content";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 413: return "Payload Too Large";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

}  // namespace

// An absent name reads as empty, like a field without a value. For a repeated name this gives just
// one of the values; read params to see them all.
std::string PeerRequest::param(const std::string& name) const {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

namespace peer_detail {

struct TlsContext {
    SSL_CTX* ctx = nullptr;
    ~TlsContext() { SSL_CTX_free(ctx); }
};

// One accepted connection, plain or under TLS.
struct Link {
    // Borrowed: the descriptor belongs to the UniqueFd in serve(), and only the SSL object is
    // released here.
    int fd = -1;
    SSL* ssl = nullptr;
    ~Link() { SSL_free(ssl); }

    Result<std::size_t> receive(char* buf, std::size_t size, Clock::time_point deadline) {
        if (!ssl) return tcp::receive_some(fd, buf, size, deadline);
        // Bytes OpenSSL has already decrypted no longer make the socket readable, so polling first
        // would wait for data that is already here.
        if (SSL_pending(ssl) == 0 && !tcp::wait_readable(fd, -1, deadline)) return fail(ErrorKind::TimedOut, kTimedOut);
        int n = SSL_read(ssl, buf, static_cast<int>(size));
        if (n > 0) return static_cast<std::size_t>(n);
        // The client's orderly TLS close reads as zero bytes, as the end of a plain socket does.
        if (SSL_get_error(ssl, n) == SSL_ERROR_ZERO_RETURN) return std::size_t{0};
        return fail(ErrorKind::Other, kConnectionClosed);
    }
    Result<void> send(std::string_view bytes, Clock::time_point deadline) {
        if (!ssl) return tcp::send_all(fd, bytes, deadline);
        // SSL_write reports no positive count for zero bytes, and the check below would take that
        // for a failure.
        if (bytes.empty()) return ok();
        if (SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) <= 0)
            return fail(ErrorKind::Other, kConnectionClosed);
        return ok();
    }
};

}  // namespace peer_detail

namespace {

class LinkSink : public PieceSink {
public:
    LinkSink(peer_detail::Link& link, bool chunked) : link_(link), chunked_(chunked) {}
    bool write(std::string_view piece) override {
        // An empty chunk is the end mark of a chunked body, so writing one would finish the answer
        // early.
        if (piece.empty()) return true;
        return static_cast<bool>(link_.send(chunked_ ? chunk(piece) : std::string(piece), Clock::now() + kWriteWait));
    }

private:
    peer_detail::Link& link_;
    bool chunked_;
};

}  // namespace

HttpPeer::HttpPeer() = default;

// A certificate or key that cannot be loaded leaves a null context, which start() turns into an
// error, as a constructor has no result to return.
HttpPeer::HttpPeer(TlsFiles tls) : tls_(std::make_unique<peer_detail::TlsContext>()) {
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (tls_->ctx && (SSL_CTX_use_certificate_chain_file(tls_->ctx, tls.cert.c_str()) != 1 ||
                      SSL_CTX_use_PrivateKey_file(tls_->ctx, tls.key.c_str(), SSL_FILETYPE_PEM) != 1)) {
        SSL_CTX_free(tls_->ctx);
        tls_->ctx = nullptr;
    }
}

HttpPeer::~HttpPeer() { stop(); }

// Lets a handler stay busy without holding up stop(): it looks at the flag every 10 ms and returns
// soon after it is set.
void HttpPeer::hold_until_stopping(std::chrono::milliseconds most) const {
    const auto until = std::chrono::steady_clock::now() + most;
    while (!stopping() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// The pattern must match the whole decoded path, without the query. Routes are tried in the order
// added, so a special one goes before a general one.
HttpPeer& HttpPeer::route(std::string method, const std::string& pattern, PeerHandler handler) {
    routes_.push_back(Route{std::move(method), std::regex(pattern), std::move(handler)});
    return *this;
}

std::string HttpPeer::base() const {
    return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

Result<void> HttpPeer::start() {
    if (tls_ && !tls_->ctx) return fail(ErrorKind::InvalidInput, "the certificate or key could not be read");
    VEXA_ASSIGN_OR_RETURN(listener_, tcp::listen_loopback(port_));
    wake_ = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake_) return fail(os_error("eventfd", errno));
    // Started last, because the thread reads listener_ and wake_ at once.
    acceptor_ = std::thread([this] { accept_loop(); });
    return ok();
}

void HttpPeer::stop() {
    // A second call, such as the destructor's after an explicit stop(), returns here, and so does
    // one on a peer that never started.
    if (stopping_.exchange(true) || !acceptor_.joinable()) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t w = ::write(wake_.get(), &one, sizeof one);
    // Once the accepting thread has ended, nothing adds to connections_ any more, so the loops
    // below see the complete list.
    acceptor_.join();
    listener_.reset();  // a later connect is refused, not left in the backlog
    {
        // serve() closes its descriptor and sets the field to -1 under the same lock, so this
        // cannot shut down a number the system has since given to another socket.
        std::lock_guard lock(mu_);
        for (auto& c : connections_)
            if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);
    }
    // Joined without mu_, since each thread needs that lock to finish; holding it here would
    // deadlock.
    for (auto& c : connections_) c.thread.join();
    connections_.clear();
}

// Joins the threads of ended connections so that they don't pile up over a long test. Splicing
// moves the list nodes without copying them, which keeps the references held by the threads valid.
void HttpPeer::reap_finished() {
    std::list<Accepted> finished;
    {
        std::lock_guard lock(mu_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            // Taken before the splice, after which the iterator belongs to the other list.
            auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), connections_, it);
            it = next;
        }
    }
    for (auto& c : finished) c.thread.join();
}

void HttpPeer::accept_loop() {
    while (tcp::wait_readable(listener_.get(), wake_.get(), Clock::now() + kIdleWait)) {
        reap_finished();
        UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd) continue;
        // Held until the thread is stored: a connection that ends at once waits for the lock in
        // serve(), so it cannot be marked done and reaped before its entry is complete.
        std::lock_guard lock(mu_);
        Accepted& c = connections_.emplace_back();
        c.fd = fd.get();
        // The thread owns the descriptor; the copy in the entry only lets stop() shut it down. The
        // reference stays good because a list doesn't move its elements.
        c.thread = std::thread([this, &c, owned = std::move(fd)]() mutable { serve(c, std::move(owned)); });
    }
}

void HttpPeer::serve(Accepted& connection, UniqueFd fd) {
    // OpenSSL writes with write(2), which has no MSG_NOSIGNAL: a client that
    // hangs up during the handshake (one refusing our certificate) would end
    // the whole test process with SIGPIPE. Blocked on this thread, the write
    // fails with EPIPE instead, and the signal is dropped with the thread.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    {
        peer_detail::Link link;
        link.fd = fd.get();
        bool ready = true;
        if (tls_) {
            link.ssl = SSL_new(tls_->ctx);
            // A client that refuses the certificate makes the handshake fail; the connection then
            // ends without a request being read.
            ready = link.ssl && SSL_set_fd(link.ssl, link.fd) == 1 && SSL_accept(link.ssl) == 1;
        }
        if (ready) converse(link);
        if (link.ssl && ready) SSL_shutdown(link.ssl);
    }
    // Link is gone by now, so the SSL object was freed while its descriptor was still open.
    // Closing and marking happen under one lock to keep stop() and reap_finished() consistent.
    std::lock_guard lock(mu_);
    fd.reset();
    connection.fd = -1;
    connection.done = true;
}

void HttpPeer::converse(peer_detail::Link& link) {
    WireReader reader(
        [&link](char* buf, std::size_t size, Clock::time_point deadline) { return link.receive(buf, size, deadline); });
    while (!stopping_) {
        auto bytes = reader.head(kMaxHead, kIdleWait);
        // Covers the client hanging up, stop() shutting the socket down and a head that cannot be
        // read; all end the connection without an answer.
        if (!bytes) return;
        auto head = parse_head(*bytes);
        if (!head) return;
        PeerRequest request;
        const std::string& line = head->start_line;
        // "GET /a HTTP/1.1" has its blanks at 3 and 6, which gives the target "/a". With a single
        // blank both searches find the same place and the connection is dropped.
        const std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
        if (sp1 == std::string::npos || sp2 <= sp1) return;
        request.method = line.substr(0, sp1);
        request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        const bool old_version = line.substr(sp2 + 1) == "HTTP/1.0";
        request.headers = std::move(head->headers);
        const std::size_t query_at = request.target.find('?');
        // A plus in the path stays a plus; only query and form fields read it as a blank. Without
        // a query the substring runs to the end of the target.
        request.path = percent_decode(std::string_view(request.target).substr(0, query_at), Plus::Kept);
        if (query_at != std::string::npos)
            add_fields(std::string_view(request.target).substr(query_at + 1), request.params);

        // The client may hold its body back until it sees this, so it has to go out before any
        // body byte is awaited.
        if (equals_ascii_case_insensitive(request.header("Expect"), "100-continue") &&
            !link.send("HTTP/1.1 100 Continue\r\n\r\n", Clock::now() + kWriteWait))
            return;
        // Chunked wins when a request also carries a Content-Length. With neither header the body
        // is empty and the next bytes belong to the next request.
        if (ascii_lowercase(request.header("Transfer-Encoding")).find("chunked") != std::string::npos) {
            auto read = reader.chunked(
                [&](std::string_view piece) {
                    request.body.append(piece);
                    return true;
                },
                kReadWait);
            if (!read) return;
        } else if (request.has_header("Content-Length")) {
            auto body = reader.sized(std::strtoull(request.header("Content-Length").c_str(), nullptr, 10), kReadWait);
            if (!body) return;
            request.body = std::move(*body);
        }
        // Only the start of the type is compared, so one with a charset after it counts too. Form
        // fields join the query's in the same map.
        if (starts_with_ascii_case_insensitive(request.header("Content-Type"), "application/x-www-form-urlencoded"))
            add_fields(request.body, request.params);

        const bool keep = !old_version && !equals_ascii_case_insensitive(request.header("Connection"), "close");
        // Runs on this connection's thread, for requests without a route too, so a hook that
        // touches shared data must expect several calls at once.
        if (arrival_) arrival_(request);
        answer(link, request, keep);
        if (!keep) return;
    }
}

void HttpPeer::answer(peer_detail::Link& link, PeerRequest& request, bool keep) {
    PeerAnswer out;
    // Stands when no route matches; a matching one begins with 200, which its handler may change.
    out.status = 404;
    for (const Route& r : routes_) {
        std::smatch m;
        if (r.method != request.method || !std::regex_match(request.path, m, r.pattern)) continue;
        for (const auto& group : m) request.matches.push_back(group.str());
        out.status = 200;
        try {
            r.handler(request, out);
        } catch (const std::exception&) {
            // Whatever the handler had filled in before it threw is dropped, so no half-made
            // header or body goes out with the 500.
            out = PeerAnswer{};
            out.status = 500;
        }
        break;
    }
    std::string head = "HTTP/1.1 " + std::to_string(out.status) + " " + reason(out.status) + "\r\n";
    for (const auto& [name, value] : out.headers) head += name + ": " + value + "\r\n";
    // These statuses end with their head. A length or body would be misread by the client as part
    // of the next answer.
    const bool no_body = out.status == 204 || out.status == 304;
    if (!out.stream) {
        if (!no_body && !has_header(out.headers, "Content-Length"))
            head += "Content-Length: " + std::to_string(out.body.size()) + "\r\n";
    } else if (out.stream_length) {
        head += "Content-Length: " + std::to_string(*out.stream_length) + "\r\n";
    } else {
        head += "Transfer-Encoding: chunked\r\n";
    }
    if (!keep) head += "Connection: close\r\n";
    head += "\r\n";
    const auto deadline = Clock::now() + kWriteWait;
    if (!out.stream) {
        // Head and body go out in one send. If that fails, shutting the socket down makes the next
        // read in converse() end.
        if (!link.send(head + (no_body ? std::string() : out.body), deadline)) ::shutdown(link.fd, SHUT_RDWR);
        return;
    }
    if (!link.send(head, deadline)) return;
    // Without an announced length each piece is wrapped as a chunk; with one the pieces go out
    // bare and the handler must supply exactly that many bytes.
    LinkSink sink(link, !out.stream_length);
    const bool whole = out.stream(sink);
    // A stream broken off ends the connection: the client sees the cut.
    if (!whole || (!out.stream_length && !link.send(kLastChunk, Clock::now() + kWriteWait)))
        ::shutdown(link.fd, SHUT_RDWR);
}

}  // namespace vexa::test
