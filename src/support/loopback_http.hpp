// One plain HTTP/1.1 exchange with a service on 127.0.0.1: connect, send the
// request as given, read the answer until the peer closes. Each phase has one
// deadline kept inside poll, so a peer that trickles bytes cannot stretch it.
// The caller writes the request (with "Connection: close") and reads the
// answer's bytes; this knows nothing of headers or status lines.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vexa {

struct LoopbackDeadlines {
    std::chrono::milliseconds connect, write, read;
};

// What an answer longer than the limit gives: a failure, or its first bytes.
enum class LongAnswer { Refuse, Cut };

struct LoopbackRequest {
    std::uint16_t port = 0;
    std::string_view bytes;
    LoopbackDeadlines deadlines;
    std::size_t max_answer_bytes = 64 * 1024;
    LongAnswer long_answer = LongAnswer::Refuse;
    // Asked once connected, just before anything is sent; its failure ends
    // the exchange with nothing sent.
    std::function<Result<void>()> before_send;
};

// The answer's bytes. Failures carry the call and errno ("connect: Connection
// refused"); a missed deadline is ErrorKind::TimedOut ("recv: Connection timed
// out"); a refused long answer is InvalidInput "answer is too long".
Result<std::string> loopback_http_exchange(const LoopbackRequest& request);

}  // namespace vexa
