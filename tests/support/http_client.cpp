/*
 * Sends one HTTP/1.1 call at a time over a loopback socket and reads back its answer. The verb
 * helpers build an HttpCall and pass it to send(), which makes sure a connection is open and lets
 * exchange() write the request and read head and body. The descriptor in fd_ is the only state
 * carried between calls: it survives a call only when the answer was read to its end and both
 * sides allow reuse.
 */
#include "support/http_client.hpp"

#include <cstdlib>

#include "support/ascii.hpp"
#include "support/tcp_io.hpp"

namespace vexa::test {

using Clock = std::chrono::steady_clock;

namespace {

bool carries_body(const std::string& method) { return method == "POST" || method == "PUT" || method == "PATCH"; }

std::string request_bytes(const HttpCall& call, std::uint16_t port, Connection connection) {
    std::string out = call.method + " " + call.target + " HTTP/1.1\r\n";
    if (!has_header(call.headers, "Host")) out += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : call.headers) out += name + ": " + value + "\r\n";
    if (!call.content_type.empty() && !has_header(call.headers, "Content-Type"))
        out += "Content-Type: " + call.content_type + "\r\n";
    // A POST, PUT or PATCH with an empty body still says "Content-Length: 0", so the server knows
    // that nothing follows.
    if (!call.body.empty() || carries_body(call.method))
        out += "Content-Length: " + std::to_string(call.body.size()) + "\r\n";
    if (connection == Connection::CloseAfterEach) out += "Connection: close\r\n";
    out += "\r\n";
    return out;
}

// "HTTP/1.1 200 OK": 200; 0 when the line is no status line.
int status_of(const std::string& start_line) {
    // In "HTTP/1.1 200 OK" the blank is at index 8 and the code fills 9 to 11, hence the minimum
    // of 12 characters.
    if (!start_line.starts_with("HTTP/1.") || start_line.size() < 12 || start_line[8] != ' ') return 0;
    int status = std::atoi(start_line.c_str() + 9);
    return status >= 100 && status <= 999 ? status : 0;
}

bool has_no_body(const std::string& method, int status) {
    return method == "HEAD" || status < 200 || status == 204 || status == 304;
}

}  // namespace

Result<void> HttpClient::open_connection() {
    auto fd = tcp::connect_loopback(port_, options_.connect_timeout);
    if (!fd) return fail(fd.error().kind, kConnectFailed);
    fd_ = std::move(*fd);
    return ok();
}

Result<HttpReply> HttpClient::send(const HttpCall& call) {
    // A kept connection is tested before reuse; when the check reports it unusable, it is closed
    // here and the next line opens another.
    if (fd_ && tcp::gone_or_talking(fd_.get())) fd_.reset();
    if (!fd_) VEXA_TRY(open_connection());
    auto reply = exchange(call);
    // After a failure the stream may stop midway through an answer, and the next call would read
    // the leftover bytes as its own.
    if (!reply) fd_.reset();
    return reply;
}

Result<HttpReply> HttpClient::exchange(const HttpCall& call) {
    const int fd = fd_.get();
    // One deadline covers the whole write, while reading gets a fresh timeout for each wait.
    const auto write_by = Clock::now() + options_.write_timeout;
    // Head and body in one write: with TCP_NODELAY two writes would be two segments.
    if (!tcp::send_all(fd, request_bytes(call, port_, options_.connection) + call.body, write_by))
        return fail(ErrorKind::Os, kWriteFailed);

    WireReader reader([fd](char* buf, std::size_t size, Clock::time_point deadline) {
        return tcp::receive_some(fd, buf, size, deadline);
    });
    HttpReply reply;
    WireHead head;
    // Interim answers are skipped: after a 100 head the loop reads on and keeps the 200 that
    // follows. The headers are taken only from the final one.
    do {
        VEXA_ASSIGN_OR_RETURN(std::string bytes, reader.head(256 * 1024, options_.read_timeout));
        VEXA_ASSIGN_OR_RETURN(head, parse_head(bytes));
        reply.status = status_of(head.start_line);
        if (reply.status == 0) return fail(ErrorKind::InvalidInput, kMalformed);
    } while (reply.status < 200);
    reply.headers = std::move(head.headers);

    // Returning false stops the reader. Without a callback the pieces gather in the reply and
    // reading runs to the end.
    auto collect = [&](std::string_view piece) {
        if (call.on_body) return call.on_body(piece);
        reply.body.append(piece);
        return true;
    };
    bool reusable = options_.connection == Connection::KeepAlive &&
                    !equals_ascii_case_insensitive(reply.header("Connection"), "close");
    Result<bool> stopped = false;
    // The order decides the framing: a status or method without a body reads nothing, whatever the
    // headers say, and chunked goes before Content-Length.
    if (has_no_body(call.method, reply.status)) {
    } else if (ascii_lowercase(reply.header("Transfer-Encoding")).find("chunked") != std::string::npos) {
        stopped = reader.chunked(collect, options_.read_timeout);
    } else if (reply.has_header("Content-Length")) {
        stopped = reader.sized_pieces(std::strtoull(reply.header("Content-Length").c_str(), nullptr, 10), collect,
                                      options_.read_timeout);
    } else {
        // With neither framing header the body ends where the connection does, so there is nothing
        // left to reuse.
        stopped = reader.until_close(collect, options_.read_timeout);
        reusable = false;
    }
    if (!stopped) return fail(stopped.take_error());
    reply.stopped = *stopped;
    // A reader that stopped early leaves body bytes unread, which would spoil the next answer on
    // this connection.
    if (!reusable || reply.stopped) fd_.reset();
    return reply;
}

Result<HttpReply> HttpClient::get(const std::string& target, const HttpHeaders& headers) {
    return send(HttpCall{"GET", target, headers, {}, {}, {}});
}

Result<HttpReply> HttpClient::post(const std::string& target, const HttpHeaders& headers, std::string body,
                                   std::string content_type) {
    return send(HttpCall{"POST", target, headers, std::move(body), std::move(content_type), {}});
}

Result<HttpReply> HttpClient::put(const std::string& target, const HttpHeaders& headers, std::string body,
                                  std::string content_type) {
    return send(HttpCall{"PUT", target, headers, std::move(body), std::move(content_type), {}});
}

Result<HttpReply> HttpClient::del(const std::string& target, const HttpHeaders& headers) {
    return send(HttpCall{"DELETE", target, headers, {}, {}, {}});
}

}  // namespace vexa::test
