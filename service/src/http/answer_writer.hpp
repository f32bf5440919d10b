// Writes one answer (an http::Response) to a connected socket from the
// worker that produced it: the head, then the body, a stream's
// pieces with a Content-Length, or chunked, or until the connection closes.
// Each write waits at most write_timeout for the peer to take bytes. When a
// stream's provider gives up before its end, the answer is not finished on
// the wire (no last chunk, fewer bytes than announced), so the peer sees a
// cut, never a clean end.
#pragma once

#include <chrono>
#include <string>

namespace vexa::http {
struct Response;
}  // namespace vexa::http

namespace vexa::service {

enum class AnswerEnd {
    Complete,  // framed and written in full: the connection may carry another request
    Closed,    // written in full, but only closing the connection ends the body
    Cut,       // a write failed or a stream's provider gave up: close at once
};

struct AnswerFraming {
    bool keep_alive = true;  // the connection stays open after this answer
    bool http10 = false;     // the request was HTTP/1.0: no chunked coding
    bool head_only = false;  // a HEAD request: the head without the body
    std::chrono::milliseconds write_timeout{10000};
};

// The status line and headers as sent (Content-Length, Transfer-Encoding
// and Connection come from the framing, never from res.headers; a header
// with a CR or LF in it is left out).
std::string answer_head(const http::Response& res, const AnswerFraming& framing);

// Whether a body follows that head (not for HEAD, 1xx, 204 or 304).
bool answer_has_body(const http::Response& res, const AnswerFraming& framing);

// res.status must be set (the server turns an unset status into 200).
// Sets res.stream_sent_whole when a stream's body went out whole.
AnswerEnd write_answer(int fd, http::Response& res, const AnswerFraming& framing);

}  // namespace vexa::service
