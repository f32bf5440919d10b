/*
 * Fills a response and keeps its stream release with a single owner: a move empties the source's,
 * and the destructor or an assignment runs the one still held.
 */
#include "http/response.hpp"

#include <utility>

namespace vexa::http {

namespace {

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

void set_content_type(Response& res, std::string_view content_type) {
    res.headers.erase(std::string("Content-Type"));
    res.set_header("Content-Type", content_type);
}

}  // namespace

Response& Response::operator=(Response&& other) noexcept {
    if (this == &other) return *this;
    // Runs before any member is overwritten, since stream_sent_whole must still describe the
    // answer being replaced.
    if (stream_release) std::exchange(stream_release, {})(stream_sent_whole);
    status = other.status;
    headers = std::move(other.headers);
    body = std::move(other.body);
    stream = std::move(other.stream);
    stream_length = other.stream_length;
    stream_chunked = other.stream_chunked;
    stream_sent_whole = other.stream_sent_whole;
    stream_flushes = other.stream_flushes;
    // A moved-from std::function may still hold its target; exchange empties it, so other's
    // destructor has nothing to run.
    stream_release = std::exchange(other.stream_release, {});
    return *this;
}

Response::~Response() {
    if (stream_release) stream_release(stream_sent_whole);
}

void Response::set_header(std::string_view name, std::string_view value) {
    // A line break would end the field early and let the rest read as another header line.
    if (has_line_break(name) || has_line_break(value)) return;
    headers.emplace(std::string(name), std::string(value));
}

void Response::set_content(std::string content, std::string_view content_type) {
    body = std::move(content);
    set_content_type(*this, content_type);
}

void Response::set_sized_stream(std::size_t length, std::string_view content_type, StreamProvider provider,
                                StreamRelease release) {
    set_content_type(*this, content_type);
    // With length 0 the provider is dropped, but the release is still kept below and runs when the
    // response goes.
    stream = length > 0 ? std::move(provider) : StreamProvider();
    stream_length = length;
    stream_chunked = false;
    stream_release = std::move(release);
}

void Response::set_chunked_stream(std::string_view content_type, StreamProvider provider, StreamRelease release) {
    set_content_type(*this, content_type);
    stream = std::move(provider);
    stream_length = 0;
    stream_chunked = true;
    stream_release = std::move(release);
}

}  // namespace vexa::http
