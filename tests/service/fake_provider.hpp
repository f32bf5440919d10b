// A provider stand-in on loopback for the capture-proxy tests: OpenAI-style
// chat, responses and embeddings under /v1, Anthropic-style messages under
// /v1/messages, Google-style generateContent under /v1beta/models/{model},
// each plain or streamed as server-sent events, answering
// with fixed usage so tests know the tokens and cost to expect (a chat call
// may name other usage in an x-fake-usage header, a delay in
// x-fake-delay-ms, a failure status in x-fake-status, and with
// x-fake-stray-byte an answer text holding bytes that are not UTF-8). It
// records the target and headers of every request it receives.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vexa::test {

class HttpPeer;

// The exact bytes of the streamed chat answer (so tests compare byte for byte).
std::string fake_chat_stream_body();
// The same stream with its "é" cut after the first byte, as a tokenizer
// that splits a character sends it.
std::string fake_chat_stream_body_with_stray_byte();
// The plain chat answer's bytes with a stray 0xFF in its text.
std::string fake_chat_body_with_stray_byte();
std::string fake_messages_stream_body();
std::string fake_gemini_stream_body();

class FakeProvider {
public:
    FakeProvider();
    ~FakeProvider();
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    std::uint16_t port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int requests_seen() const { return seen_.load(); }
    // Every request that arrived, on any path (also those no route answers).
    int requests_arrived() const { return arrived_.load(); }
    // Lower-cased header names and values of the last request.
    std::map<std::string, std::string> last_headers() const;
    // The request target of the last request, as it arrived.
    std::string last_target() const;
    // The body of the last request, as it arrived.
    std::string last_body() const;

private:
    std::unique_ptr<HttpPeer> server_;
    std::uint16_t port_ = 0;
    std::atomic<int> seen_{0};
    std::atomic<int> arrived_{0};
    mutable std::mutex mu_;
    std::map<std::string, std::string> last_headers_;
    std::string last_target_;
    std::string last_body_;
};

}  // namespace vexa::test
