// An answer as it reaches the wire: framing chosen from the response, and a
// content provider that gives up leaving the answer visibly unfinished.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "http/answer_writer.hpp"
#include "http/response.hpp"
#include "support/unique_fd.hpp"

namespace vexa::service {
namespace {

// Runs write_answer against one end of a socket pair and inspects the raw bytes at the other. A
// test fills an http::Response with a fixed body or a provider, calls write_answer on ours, checks
// the AnswerEnd it returns, and then calls received, which closes ours and drains theirs, so it
// has to come last. readable_now looks at the wire earlier, from inside a provider, without
// consuming anything. Nobody reads while write_answer runs, so an answer must fit the socket
// buffer unless a stalled peer is what the test wants.
struct Wire {
    UniqueFd ours, theirs;
    Wire() {
        int fds[2];
        // Not ASSERT: gtest's fatal macros cannot be used in a constructor.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        ours = UniqueFd(fds[0]);
        theirs = UniqueFd(fds[1]);
    }
    // Everything written, once our end is closed.
    std::string received() {
        // Closing our end gives the reader its end of file after the buffered bytes; while it
        // stayed open, the read loop would block.
        ours.reset();
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = ::read(theirs.get(), buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }
};

// Cuts at the first blank line and leaves the chunk framing in place. The blank line must be
// there, because npos + 4 wraps round to 3.
std::string body_of(const std::string& wire) { return wire.substr(wire.find("\r\n\r\n") + 4); }

// What the peer could read right now, without taking it.
std::string readable_now(const Wire& w) {
    pollfd p{w.theirs.get(), POLLIN, 0};
    // A zero timeout returns at once, so an idle wire gives an empty string instead of a wait.
    if (::poll(&p, 1, 0) != 1) return "";
    char buf[4096];
    // MSG_PEEK leaves the bytes queued, so received still sees the whole answer.
    ssize_t n = ::recv(w.theirs.get(), buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

TEST(AnswerWriter, PlainBodyCarriesItsLengthAndTheHandlersHeadersOnly) {
    Wire w;
    http::Response res;
    res.status = 400;
    res.set_content("{\"error\":1}", "application/json");
    res.headers.emplace("x-request-id", "req_1");
    res.headers.emplace("Content-Length", "999");             // framing is ours
    res.headers.emplace("X-Injected", "a\r\nSet-Cookie: x");  // never split into two headers
    EXPECT_EQ(write_answer(w.ours.get(), res, AnswerFraming{}), AnswerEnd::Complete);
    std::string wire = w.received();
    // rfind with position 0 can match just at the start, which makes it a prefix test.
    EXPECT_EQ(wire.rfind("HTTP/1.1 400 Bad Request\r\n", 0), 0u) << wire;
    EXPECT_NE(wire.find("\r\nx-request-id: req_1\r\n"), std::string::npos);
    // {"error":1} is 11 bytes; the handler's own 999 must appear nowhere.
    EXPECT_NE(wire.find("\r\nContent-Length: 11\r\n"), std::string::npos);
    EXPECT_EQ(wire.find("999"), std::string::npos);
    EXPECT_EQ(wire.find("Set-Cookie"), std::string::npos);
    EXPECT_EQ(body_of(wire), "{\"error\":1}");
}

TEST(AnswerWriter, ChunkedProviderEndsWithTheLastChunkOnlyWhenItFinishes) {
    struct Case {
        const char* name;
        bool finishes;
        AnswerEnd end;
        std::string body;
    };
    // Both send the same chunk, its size in hex before it. The closing "0" chunk is the
    // difference: without it a client can tell that the stream was cut short.
    const Case cases[] = {
        {"finished stream", true, AnswerEnd::Complete, "5\r\nhello\r\n0\r\n\r\n"},
        {"provider gives up", false, AnswerEnd::Cut, "5\r\nhello\r\n"},
    };
    for (const auto& c : cases) {
        Wire w;
        http::Response res;
        res.status = 200;
        bool finishes = c.finishes;
        int calls = 0;
        res.set_chunked_stream("text/event-stream", [&calls, finishes](std::size_t, http::StreamSink& sink) {
            if (calls++ > 0) return false;
            sink.write("hello", 5);
            // The piece is already written when the provider gives up, so it still goes out, but
            // done() was not called.
            if (!finishes) return false;
            sink.done();
            return true;
        });
        EXPECT_EQ(write_answer(w.ours.get(), res, AnswerFraming{}), c.end) << c.name;
        EXPECT_EQ(res.stream_sent_whole, c.finishes) << c.name;
        std::string wire = w.received();
        EXPECT_NE(wire.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(body_of(wire), c.body) << c.name;
    }
}

// The head promises 10 bytes and the provider delivers 4. Returning true without filling the
// length gets it called again, and its refusal then ends the answer as Cut, with the shortfall
// visible to the client.
TEST(AnswerWriter, SizedProviderThatDeliversLessIsCut) {
    Wire w;
    http::Response res;
    res.status = 200;
    int calls = 0;
    res.set_sized_stream(10, "application/json", [&calls](std::size_t, http::StreamSink& sink) {
        if (calls++ > 0) return false;  // called again for the missing bytes
        sink.write("abcd", 4);
        return true;
    });
    EXPECT_EQ(write_answer(w.ours.get(), res, AnswerFraming{}), AnswerEnd::Cut);
    std::string wire = w.received();
    EXPECT_NE(wire.find("Content-Length: 10\r\n"), std::string::npos);
    EXPECT_EQ(body_of(wire), "abcd");
}

// A provider that says when it waits has its head sent with its first
// piece, or alone at the wait; one that does not (an event stream that may
// sit for minutes) has its head on the wire before it is asked for anything.
TEST(AnswerWriter, AHeadIsHeldForTheFirstPieceOnlyWhileTheProviderDoesNotWait) {
    enum class Step { Writes, WaitsThenWrites, GivesUp };
    struct Case {
        const char* name;
        bool flushes;
        bool chunked;
        Step step;
        bool head_seen_before_first_piece;
        AnswerEnd end;
        std::string body;
    };
    // A head may be held back just when the provider has promised, through stream_flushes, to call
    // flush() before it waits. In the last case no such promise is made, so the head must be out
    // before the first call.
    const Case cases[] = {
        {"sized, piece at hand", true, false, Step::Writes, false, AnswerEnd::Complete, "hello"},
        {"chunked, piece at hand", true, true, Step::Writes, false, AnswerEnd::Complete, "5\r\nhello\r\n0\r\n\r\n"},
        {"sized, waits first", true, false, Step::WaitsThenWrites, true, AnswerEnd::Complete, "hello"},
        {"chunked, waits first", true, true, Step::WaitsThenWrites, true, AnswerEnd::Complete,
         "5\r\nhello\r\n0\r\n\r\n"},
        {"gives up before a piece", true, false, Step::GivesUp, false, AnswerEnd::Cut, ""},
        {"a provider that never says", false, true, Step::Writes, true, AnswerEnd::Complete, "5\r\nhello\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        Wire w;
        http::Response res;
        res.status = 200;
        // Stays empty when the provider gives up, since it returns before looking at the wire.
        std::string seen_before_piece;
        auto provider = [&](std::size_t, http::StreamSink& sink) {
            if (c.step == Step::GivesUp) return false;
            if (c.step == Step::WaitsThenWrites) sink.flush();
            seen_before_piece = readable_now(w);
            sink.write("hello", 5);
            // A sized stream is complete once its 5 bytes are out; a chunked one has to say so.
            if (c.chunked) sink.done();
            return true;
        };
        if (c.chunked) res.set_chunked_stream("text/event-stream", provider);
        else res.set_sized_stream(5, "application/json", provider);
        // Has to be set before write_answer, which decides by it when the head goes out.
        res.stream_flushes = c.flushes;
        EXPECT_EQ(write_answer(w.ours.get(), res, AnswerFraming{}), c.end) << c.name;
        if (c.head_seen_before_first_piece) {
            EXPECT_EQ(seen_before_piece.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name;
            EXPECT_EQ(body_of(seen_before_piece), "") << c.name;
        } else {
            EXPECT_EQ(seen_before_piece, "") << c.name;
        }
        std::string wire = w.received();
        // Whatever happened, the head went out once, whole, and first.
        EXPECT_EQ(wire.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << c.name << "\n" << wire;
        // Searching from position 1 skips the first status line, so a hit would be a second head.
        EXPECT_EQ(wire.find("HTTP/1.1", 1), std::string::npos) << c.name << "\n" << wire;
        EXPECT_NE(wire.find("\r\n\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(body_of(wire), c.body) << c.name;
    }
}

TEST(AnswerWriter, FramingFollowsTheRequestAndTheStatus) {
    struct Case {
        const char* name;
        int status;
        AnswerFraming framing;
        bool chunked_provider;
        const char* must_have;
        const char* must_not_have;
        AnswerEnd end;
    };
    AnswerFraming closing;
    closing.keep_alive = false;
    AnswerFraming http10;
    http10.http10 = true;
    AnswerFraming head;
    head.head_only = true;
    // HTTP/1.0 has no chunked coding, so a stream of unknown length can end just by closing the
    // connection, even though keep-alive was allowed. A 204 carries no length at all, while HEAD
    // announces the 4 bytes it does not send.
    const Case cases[] = {
        {"closing answer", 200, closing, false, "Connection: close\r\n", "keep-alive", AnswerEnd::Closed},
        {"HTTP/1.0 kept alive", 200, http10, false, "Connection: keep-alive\r\n", "chunked", AnswerEnd::Complete},
        {"HTTP/1.0 stream ends with the connection", 200, http10, true, "Connection: close\r\n", "chunked",
         AnswerEnd::Closed},
        {"no content", 204, AnswerFraming{}, false, "HTTP/1.1 204 No Content\r\n", "Content-Length",
         AnswerEnd::Complete},
        {"HEAD", 200, head, false, "Content-Length: 4\r\n", "body", AnswerEnd::Complete},
    };
    for (const auto& c : cases) {
        Wire w;
        http::Response res;
        res.status = c.status;
        if (c.chunked_provider) {
            res.set_chunked_stream("text/plain", [](std::size_t, http::StreamSink& sink) {
                sink.write("body", 4);
                sink.done();
                return true;
            });
        } else if (c.status != 204) {
            res.set_content("body", "text/plain");
        }
        EXPECT_EQ(write_answer(w.ours.get(), res, c.framing), c.end) << c.name;
        std::string wire = w.received();
        std::string head_part = wire.substr(0, wire.find("\r\n\r\n") + 4);
        EXPECT_NE(head_part.find(c.must_have), std::string::npos) << c.name << "\n" << wire;
        // For HEAD the forbidden text is the body itself, so it is sought after the blank line;
        // the other cases search the head.
        EXPECT_EQ(c.name == std::string("HEAD") ? body_of(wire).find(c.must_not_have) : head_part.find(c.must_not_have),
                  std::string::npos)
            << c.name << "\n"
            << wire;
    }
}

// theirs stays open but unread, so the 64 KiB pieces fill the socket buffer and a write blocks
// instead of failing at once. After 50 ms without progress the write timeout must end the answer;
// otherwise this test would hang.
TEST(AnswerWriter, APeerThatStopsReadingEndsTheAnswerAfterTheWriteTimeout) {
    Wire w;
    http::Response res;
    res.status = 200;
    res.set_chunked_stream("text/plain", [](std::size_t, http::StreamSink& sink) {
        std::string piece(64 * 1024, 'x');
        return sink.write(piece.data(), piece.size());  // never done: only the write can end it
    });
    AnswerFraming framing;
    framing.write_timeout = std::chrono::milliseconds(50);
    EXPECT_EQ(write_answer(w.ours.get(), res, framing), AnswerEnd::Cut);
}

}  // namespace
}  // namespace vexa::service
