// An answer as a route fills it: a status, headers and either a body at
// hand or a stream, a provider the writer calls for the body's pieces while
// it writes them (an event stream, a proxied answer as the upstream sends
// it). A stream has a length (sent as Content-Length; the provider must give
// exactly that much) or is chunked (it ends when the provider calls done()).
// The framing headers themselves (Content-Length, Transfer-Encoding,
// Connection) are the writer's, never the route's.
//
// Whatever a stream holds is handed back through its release, which runs
// once, when the response goes, and learns whether the body went out whole:
// a proxied call stores its row only then.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "http/headers.hpp"

namespace vexa::http {

// Where a stream provider puts its pieces. write() answers false once the
// peer is gone or the answer is cut; the provider should then give up.
struct StreamSink {
    std::function<bool(const char* data, std::size_t size)> write;
    std::function<bool()> is_writable;
    std::function<void()> done;  // a chunked stream's end
    // The provider is about to wait for more: what the writer still holds
    // (the head, see Response::stream_flushes) goes out now.
    std::function<void()> flush;
};

// Called until the body is whole; offset is how much of it is written.
// False gives up: the answer is left unfinished on the wire, so the peer
// sees a cut, never a clean end.
using StreamProvider = std::function<bool(std::size_t offset, StreamSink& sink)>;
using StreamRelease = std::function<void(bool sent_whole)>;

struct Response {
    int status = -1;  // unset: the server sends 200
    Headers headers;
    std::string body;

    StreamProvider stream;  // set: the body comes from it, not from body
    std::size_t stream_length = 0;
    bool stream_chunked = false;
    bool stream_sent_whole = false;  // set by the writer
    // The provider calls sink.flush() before it waits for a piece, so the
    // writer may hold the head back and send it with the first piece: one
    // write, and one wake-up of the peer, for an answer that is at hand.
    bool stream_flushes = false;
    StreamRelease stream_release;

    Response() = default;
    // Moving hands the release over (a copy would run it twice); a
    // response replaced by another runs its own release first.
    Response(Response&& other) noexcept { *this = std::move(other); }
    Response& operator=(Response&& other) noexcept;
    Response(const Response&) = delete;
    Response& operator=(const Response&) = delete;
    ~Response();

    bool has_header(std::string_view name) const { return http::has_header(headers, name); }
    std::string header(std::string_view name) const { return header_value(headers, name); }
    // Adds a field (a name may repeat); one with a CR or LF in it is dropped.
    void set_header(std::string_view name, std::string_view value);

    // Each of these replaces the Content-Type.
    void set_content(std::string content, std::string_view content_type);
    // A length of 0 sends an empty body without calling the provider.
    void set_sized_stream(std::size_t length, std::string_view content_type, StreamProvider provider,
                          StreamRelease release = {});
    void set_chunked_stream(std::string_view content_type, StreamProvider provider, StreamRelease release = {});
};

}  // namespace vexa::http
