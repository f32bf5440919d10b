/*
 * Parses and frames HTTP/1.1 messages that arrive through a receive callback. The readers share
 * one buffer: they look there first, call fill() when it falls short, and erase only what they
 * consumed, so the start of a following message waits for the next call. A caller takes the head
 * first, then the body reader its fields call for; chunked() is itself built from line() and
 * sized_pieces(). The bool from a piecewise reader tells whether the callback stopped it, not
 * whether the read succeeded.
 */
#include "support/http_wire.hpp"

#include <cstdio>

#include "support/ascii.hpp"

namespace vexa::test {

using Clock = std::chrono::steady_clock;

std::string header_value(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (equals_ascii_case_insensitive(k, name)) return v;
    return {};
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
    for (const auto& [k, v] : headers)
        if (equals_ascii_case_insensitive(k, name)) return true;
    return false;
}

Result<WireHead> parse_head(std::string_view head) {
    WireHead out;
    std::size_t at = 0;
    bool first = true;
    while (at < head.size()) {
        std::size_t end = head.find("\r\n", at);
        // A last line without CRLF runs to the end of the text; at then lands two past the size,
        // which ends the loop.
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(at, end - at);
        at = end + 2;
        // A blank line as the very first line also ends the loop, leaving the start line empty,
        // and that fails below.
        if (line.empty()) break;
        if (first) {
            out.start_line = std::string(line);
            first = false;
            continue;
        }
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return fail(ErrorKind::InvalidInput, kMalformed);
        out.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim_ascii_whitespace(line.substr(colon + 1))));
    }
    if (out.start_line.empty()) return fail(ErrorKind::InvalidInput, kMalformed);
    return out;
}

std::string chunk(std::string_view piece) {
    // Framing an empty piece would give "0\r\n\r\n", which is the last chunk, and so end the body
    // early. "hello" becomes "5\r\nhello\r\n".
    if (piece.empty()) return {};
    char size_line[24];
    std::snprintf(size_line, sizeof size_line, "%zx\r\n", piece.size());
    std::string out = size_line;
    out.append(piece);
    out += "\r\n";
    return out;
}

Result<bool> WireReader::fill(Clock::time_point deadline) {
    char buf[16384];
    VEXA_ASSIGN_OR_RETURN(std::size_t n, receive_(buf, sizeof buf, deadline));
    if (n == 0) return false;
    buffer_.append(buf, n);
    return true;
}

Result<std::string> WireReader::head(std::size_t max_bytes, std::chrono::milliseconds wait) {
    // One deadline covers the whole head, however many reads it takes; the body readers start a
    // new wait for each read.
    const auto deadline = Clock::now() + wait;
    std::size_t searched = 0;
    while (true) {
        // The blank line may be split between two reads, so the search backs up three bytes: after
        // 10 bytes ending in "\r\n\r" it resumes at 7.
        std::size_t end = buffer_.find("\r\n\r\n", searched > 3 ? searched - 3 : 0);
        if (end != std::string::npos) {
            std::string out = buffer_.substr(0, end + 4);
            buffer_.erase(0, end + 4);
            return out;
        }
        if (buffer_.size() > max_bytes) return fail(ErrorKind::InvalidInput, kMalformed);
        searched = buffer_.size();
        VEXA_ASSIGN_OR_RETURN(bool more, fill(deadline));
        if (!more) return fail(ErrorKind::Other, kConnectionClosed);
    }
}

Result<std::string> WireReader::sized(std::size_t n, std::chrono::milliseconds wait) {
    std::string out;
    out.reserve(n);
    VEXA_TRY(sized_pieces(
        n,
        [&](std::string_view piece) {
            out.append(piece);
            return true;
        },
        wait));
    return out;
}

// Takes the smaller of what is owed and what is buffered: with n = 5 and 8 bytes held, it passes
// on 5 and leaves 3. The piece is a view into the buffer that is erased right after the callback,
// so a callback must copy what it wants to keep. With n = 0 nothing is read.
Result<bool> WireReader::sized_pieces(std::size_t n, const OnPiece& on_piece, std::chrono::milliseconds wait) {
    while (n > 0) {
        if (buffer_.empty()) {
            VEXA_ASSIGN_OR_RETURN(bool more, fill(Clock::now() + wait));
            if (!more) return fail(ErrorKind::Other, kConnectionClosed);
        }
        std::size_t take = std::min(n, buffer_.size());
        const bool go_on = on_piece(std::string_view(buffer_).substr(0, take));
        buffer_.erase(0, take);
        n -= take;
        if (!go_on) return true;
    }
    return false;
}

Result<std::string> WireReader::line(std::chrono::milliseconds wait) {
    while (true) {
        std::size_t end = buffer_.find("\r\n");
        if (end != std::string::npos) {
            std::string out = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            return out;
        }
        if (buffer_.size() > 4096) return fail(ErrorKind::InvalidInput, kMalformed);
        VEXA_ASSIGN_OR_RETURN(bool more, fill(Clock::now() + wait));
        if (!more) return fail(ErrorKind::Other, kConnectionClosed);
    }
}

Result<bool> WireReader::chunked(const OnPiece& on_piece, std::chrono::milliseconds wait) {
    while (true) {
        VEXA_ASSIGN_OR_RETURN(std::string size_line, line(wait));
        std::size_t size = 0;
        std::size_t digits = 0;
        // Parsing stops at the first character that is no hex digit, so "1a;x" gives 26. Fifteen
        // digits are 60 bits, which cannot overflow a 64-bit size.
        for (char c : size_line) {
            int v = ascii_hex_value(c);
            if (v < 0) break;
            size = size * 16 + static_cast<std::size_t>(v);
            if (++digits > 15) return fail(ErrorKind::InvalidInput, kMalformed);
        }
        if (digits == 0) return fail(ErrorKind::InvalidInput, kMalformed);
        if (size == 0) {
            // Trailer fields, then the blank line.
            while (true) {
                VEXA_ASSIGN_OR_RETURN(std::string trailer, line(wait));
                if (trailer.empty()) return false;
            }
        }
        VEXA_ASSIGN_OR_RETURN(bool stopped, sized_pieces(size, on_piece, wait));
        // The rest of this chunk and its CRLF may still be unread, so after a stop the reader is
        // not at the start of a next message.
        if (stopped) return true;
        VEXA_ASSIGN_OR_RETURN(std::string end, line(wait));
        if (!end.empty()) return fail(ErrorKind::InvalidInput, kMalformed);
    }
}

// Here the peer's close is the normal end and gives false, where the other readers fail with
// kConnectionClosed.
Result<bool> WireReader::until_close(const OnPiece& on_piece, std::chrono::milliseconds wait) {
    while (true) {
        if (!buffer_.empty()) {
            const bool go_on = on_piece(buffer_);
            buffer_.clear();
            if (!go_on) return true;
        }
        VEXA_ASSIGN_OR_RETURN(bool more, fill(Clock::now() + wait));
        if (!more) return false;
    }
}

}  // namespace vexa::test
