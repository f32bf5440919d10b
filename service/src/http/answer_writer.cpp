/*
 * Turns a response into bytes on a socket. body_kind() alone decides how the body's end is marked,
 * and both the head and the writing follow it, so they can't disagree. SocketWriter sends the
 * pieces and remembers a failure, after which further writes are refused. For streams, the
 * provider is called in a loop with the offset reached so far and pushes its pieces through a
 * sink. The result tells the caller whether the connection can be used again.
 */
#include "http/answer_writer.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "http/response.hpp"
#include "http/status_text.hpp"

#include "support/ascii.hpp"

namespace vexa::service {

namespace {

enum class BodyKind { None, Plain, Sized, Chunked, UntilClose };

// The status is tested first, since these answers have no body whatever the response holds. A
// stream marked chunked becomes UntilClose for an HTTP/1.0 request, and so does an unchunked
// stream whose length is 0.
BodyKind body_kind(const http::Response& res, const AnswerFraming& framing) {
    if (res.status < 200 || res.status == 204 || res.status == 304) return BodyKind::None;
    if (!res.stream) return BodyKind::Plain;
    if (res.stream_chunked) return framing.http10 ? BodyKind::UntilClose : BodyKind::Chunked;
    if (res.stream_length > 0) return BodyKind::Sized;
    return BodyKind::UntilClose;
}

bool framing_header(const std::string& name) {
    return equals_ascii_case_insensitive(name, "Content-Length") ||
           equals_ascii_case_insensitive(name, "Transfer-Encoding") ||
           equals_ascii_case_insensitive(name, "Connection");
}

// A CR or LF would end the header line early and let the rest pass as further headers or as body.
bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Blocking writes over a non-blocking socket: each wait for room is bounded
// by the timeout, so a peer that stops reading cannot hold a worker.
class SocketWriter {
public:
    SocketWriter(int fd, std::chrono::milliseconds timeout) : fd_(fd), timeout_ms_(static_cast<int>(timeout.count())) {}

    // Bytes that go out in front of the next write (or at flush()).
    void hold(std::string bytes) { held_ = std::move(bytes); }
    bool flush() { return held_.empty() || write({}); }

    bool write(std::initializer_list<std::string_view> parts) {
        if (failed_) return false;
        // One slot beyond kMaxParts leaves room for the held bytes, which go first.
        iovec iov[kMaxParts + 1];
        std::size_t count = 0;
        if (!held_.empty()) iov[count++] = iovec{held_.data(), held_.size()};
        for (std::string_view p : parts)
            if (!p.empty() && count <= kMaxParts) iov[count++] = iovec{const_cast<char*>(p.data()), p.size()};
        std::size_t first = 0;
        while (first < count) {
            msghdr msg{};
            msg.msg_iov = iov + first;
            msg.msg_iovlen = count - first;
            // MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE that could end
            // the process. MSG_DONTWAIT makes a full buffer return at once, so that the waiting is
            // done in poll(), under the timeout.
            ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0) {
                if (errno == EINTR) continue;
                if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_for_room()) continue;
                failed_ = true;
                return false;
            }
            // A send may take only part of the data. With pieces of 4, 100 and 2 bytes and 50
            // sent, the first is skipped, 46 are left over, and the second goes on at byte 46 with
            // 54 to go.
            auto left = static_cast<std::size_t>(n);
            while (first < count && left >= iov[first].iov_len) left -= iov[first++].iov_len;
            if (first < count) {
                iov[first].iov_base = static_cast<char*>(iov[first].iov_base) + left;
                iov[first].iov_len -= left;
            }
        }
        // Cleared only after everything went out, because iov points into held_ until then.
        held_.clear();
        return true;
    }
    bool failed() const { return failed_; }

private:
    bool wait_for_room() {
        pollfd p{fd_, POLLOUT, 0};
        while (true) {
            int r = ::poll(&p, 1, timeout_ms_);
            if (r < 0 && errno == EINTR) continue;
            // A timeout (0) counts as failure, and so does a socket that reports an error or
            // hang-up along with room.
            return r > 0 && (p.revents & POLLOUT) && !(p.revents & (POLLERR | POLLHUP));
        }
    }

    static constexpr std::size_t kMaxParts = 4;  // of one write: a chunk is three
    int fd_;
    int timeout_ms_;
    bool failed_ = false;
    std::string held_;
};

AnswerEnd write_sized(SocketWriter& out, http::Response& res) {
    const std::size_t length = res.stream_length;
    std::size_t offset = 0;
    http::StreamSink sink;
    sink.write = [&](const char* data, std::size_t n) {
        // More than announced would corrupt the next answer on the connection.
        if (out.failed() || n > length - offset) return false;
        // offset never passes length, so the subtraction above can't wrap. With 10 announced and 8
        // written, a piece of 3 is refused, and nothing of it is sent.
        offset += n;
        return out.write({std::string_view(data, n)});
    };
    sink.is_writable = [&] { return !out.failed(); };
    // Nothing to mark here: the announced length alone ends the body.
    sink.done = [] {};
    sink.flush = [&] { out.flush(); };
    while (offset < length) {
        if (!res.stream(offset, sink) || out.failed()) return AnswerEnd::Cut;
    }
    return AnswerEnd::Complete;
}

// A provider without a length: its pieces as chunks, or (HTTP/1.0) as they
// come until the connection closes. Only a finished provider ends the body.
AnswerEnd write_streamed(SocketWriter& out, http::Response& res, BodyKind kind) {
    const bool chunked = kind == BodyKind::Chunked;
    std::size_t offset = 0;
    bool done = false;
    http::StreamSink sink;
    sink.write = [&](const char* data, std::size_t n) {
        if (out.failed() || done) return false;
        // An empty piece must not become a chunk, as a chunk of size zero means the end of the
        // body.
        if (n == 0) return true;
        offset += n;
        if (!chunked) return out.write({std::string_view(data, n)});
        char size_line[24];
        // The size line is in hex: 26 bytes give "1a".
        int len = std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
        return out.write(
            {std::string_view(size_line, static_cast<std::size_t>(len)), std::string_view(data, n), "\r\n"});
    };
    sink.is_writable = [&] { return !out.failed() && !done; };
    sink.done = [&] {
        // A second end mark would be read as the start of the next answer.
        if (done) return;
        done = true;
        if (chunked) out.write({"0\r\n\r\n"});
    };
    sink.flush = [&] { out.flush(); };
    while (!done) {
        if (!res.stream(offset, sink) || out.failed()) return AnswerEnd::Cut;
    }
    return chunked ? AnswerEnd::Complete : AnswerEnd::Closed;
}

}  // namespace

std::string answer_head(const http::Response& res, const AnswerFraming& framing) {
    // head_only plays no part here, so a HEAD request gets the same length headers as a GET would.
    BodyKind kind = body_kind(res, framing);
    std::string head = "HTTP/1.1 " + std::to_string(res.status) + " " + http::status_text(res.status) + "\r\n";
    for (const auto& [name, value] : res.headers) {
        if (framing_header(name) || has_line_break(name) || has_line_break(value)) continue;
        head += name + ": " + value + "\r\n";
    }
    switch (kind) {
        case BodyKind::Plain: head += "Content-Length: " + std::to_string(res.body.size()) + "\r\n"; break;
        case BodyKind::Sized: head += "Content-Length: " + std::to_string(res.stream_length) + "\r\n"; break;
        case BodyKind::Chunked: head += "Transfer-Encoding: chunked\r\n"; break;
        case BodyKind::None:
        case BodyKind::UntilClose: break;
    }
    bool keep = framing.keep_alive && kind != BodyKind::UntilClose;
    // HTTP/1.1 connections stay open unless told otherwise, while HTTP/1.0 ones close, so keeping
    // one of those has to be stated.
    if (!keep) head += "Connection: close\r\n";
    else if (framing.http10) head += "Connection: keep-alive\r\n";
    head += "\r\n";
    return head;
}

bool answer_has_body(const http::Response& res, const AnswerFraming& framing) {
    return !framing.head_only && body_kind(res, framing) != BodyKind::None;
}

AnswerEnd write_answer(int fd, http::Response& res, const AnswerFraming& framing) {
    SocketWriter out(fd, framing.write_timeout);
    BodyKind kind = body_kind(res, framing);
    std::string head = answer_head(res, framing);
    bool keep = framing.keep_alive && kind != BodyKind::UntilClose;
    AnswerEnd clean = keep ? AnswerEnd::Complete : AnswerEnd::Closed;
    if (!answer_has_body(res, framing)) return out.write({head}) ? clean : AnswerEnd::Cut;
    if (kind == BodyKind::Plain) return out.write({head, res.body}) ? clean : AnswerEnd::Cut;
    // With stream_flushes the head waits and leaves in one send with the first piece, or when the
    // provider flushes.
    if (res.stream_flushes) out.hold(std::move(head));
    else if (!out.write({head})) return AnswerEnd::Cut;
    AnswerEnd end = kind == BodyKind::Sized ? write_sized(out, res) : write_streamed(out, res, kind);
    // A provider that gave up before its first piece still leaves its head
    // on the wire, so the peer sees the status and then the cut.
    if (!out.flush()) return AnswerEnd::Cut;
    if (end == AnswerEnd::Cut) return end;
    res.stream_sent_whole = true;
    // A chunked body is Complete by itself, but turns into Closed when the head announced that the
    // connection closes.
    return keep ? end : AnswerEnd::Closed;
}

}  // namespace vexa::service
