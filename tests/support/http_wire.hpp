// The HTTP/1.1 framing both ends of a test exchange share: the test client
// (http_client.hpp) and the fake peers' server (http_peer.hpp) read heads,
// sized, chunked and until-close bodies through one buffered reader, so the
// two cannot frame a message differently. Every read has a deadline.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace vexa::test {

// Header fields in the order they arrived (or are to be sent), names as spelled.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// The first field of that name, compared without case; "" when there is none.
std::string header_value(const HttpHeaders& headers, std::string_view name);
bool has_header(const HttpHeaders& headers, std::string_view name);

struct WireHead {
    std::string start_line;  // "POST /x HTTP/1.1" or "HTTP/1.1 200 OK"
    HttpHeaders headers;
};

// A head through its blank line (the blank line included or not).
Result<WireHead> parse_head(std::string_view head);

// Receives some bytes into buf before the deadline: how many, 0 when the
// peer has closed; a failure (ErrorKind::TimedOut at the deadline).
using ReceiveSome =
    std::function<Result<std::size_t>(char* buf, std::size_t size, std::chrono::steady_clock::time_point deadline)>;

// Reads HTTP messages from a connection, keeping what arrived past one
// message for the next.
class WireReader {
public:
    explicit WireReader(ReceiveSome receive) : receive_(std::move(receive)) {}

    // Bytes through the head's blank line, the blank line included. A
    // connection closed before any byte is "connection closed".
    Result<std::string> head(std::size_t max_bytes, std::chrono::milliseconds wait);
    // A body of exactly n bytes.
    Result<std::string> sized(std::size_t n, std::chrono::milliseconds wait);
    // Pieces of a body as they arrive, each until `wait` passes without a
    // byte. on_piece returns false to stop reading (then the result is
    // true: stopped); chunked framing is taken off, trailers are skipped.
    using OnPiece = std::function<bool(std::string_view)>;
    Result<bool> chunked(const OnPiece& on_piece, std::chrono::milliseconds wait);
    Result<bool> sized_pieces(std::size_t n, const OnPiece& on_piece, std::chrono::milliseconds wait);
    Result<bool> until_close(const OnPiece& on_piece, std::chrono::milliseconds wait);

private:
    // Reads more into the buffer; false at the peer's close.
    Result<bool> fill(std::chrono::steady_clock::time_point deadline);
    Result<std::string> line(std::chrono::milliseconds wait);

    ReceiveSome receive_;
    std::string buffer_;
};

inline constexpr const char* kConnectionClosed = "connection closed";
inline constexpr const char* kTimedOut = "timed out";
inline constexpr const char* kMalformed = "malformed message";

// One body as chunked framing: size line, bytes, CRLF (nothing for an empty piece).
std::string chunk(std::string_view piece);
inline constexpr std::string_view kLastChunk = "0\r\n\r\n";

}  // namespace vexa::test
