// Model runtimes and cloud providers on loopback for the assistant tests,
// each speaking its own wire format: Ollama (/api/tags, NDJSON
// /api/generate), OpenAI-compatible (/v1/models, SSE /v1/chat/completions,
// also the free router's), Anthropic (/v1/messages), Google AI Studio
// (/v1beta/models/M:streamGenerateContent), Vertex
// (/v1/projects/P/locations/L/publishers/google/models/M:streamGenerateContent)
// and Google's OAuth token endpoint (/token). Answers are streamed in small
// pieces or, in Behaviour::Plain, as one JSON body; the other behaviours
// fail, redirect, stall or answer 256 KB to every model call. Every request is recorded.
// A chat answer reports 40 input and 1,000 output tokens ($0.0101 for gpt-4o).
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

inline constexpr const char* kFakeAccessToken = "ya29.fake-access-token-4711";
// The token the fake quotes back in its failure text.
inline constexpr const char* kQuotedToken = "sk-upstream-quoted-9f8e7d6c5b";

class FakeModels {
public:
    enum class Behaviour { Streamed, Plain, Fail500, Redirect, Stall, Huge };

    FakeModels();
    ~FakeModels();
    FakeModels(const FakeModels&) = delete;
    FakeModels& operator=(const FakeModels&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void set_behaviour(Behaviour b) { behaviour_ = b; }
    int requests() const { return requests_.load(); }
    struct Seen {
        std::string method, path, target, body;
        std::map<std::string, std::string> headers;  // names lower-cased
    };
    std::vector<Seen> seen() const;
    Seen last() const;

private:
    std::unique_ptr<HttpPeer> server_;
    std::uint16_t port_ = 0;
    std::atomic<Behaviour> behaviour_{Behaviour::Streamed};
    std::atomic<int> requests_{0};
    mutable std::mutex mu_;
    std::vector<Seen> seen_;
};

}  // namespace vexa::test
