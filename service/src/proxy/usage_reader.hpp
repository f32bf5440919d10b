// Reads what a provider reports about one answer while it passes through:
// the model and the token usage, from a plain JSON body or from a stream of
// server-sent events, in the OpenAI (chat, responses, embeddings), Anthropic
// and Google shapes. It only observes the bytes; what the client receives is
// never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "pricing/price_table.hpp"

namespace vexa::service {

struct TokenUsage {
    std::optional<std::int64_t> input;  // every input token, cached ones and cache writes included
    std::optional<std::int64_t> output;
    std::optional<std::int64_t> cached;  // input tokens read from a cache
    // Input tokens written to a cache (Anthropic bills them above the input
    // rate): all of them, and those kept for an hour rather than five minutes.
    std::optional<std::int64_t> cache_writes;
    std::optional<std::int64_t> cache_writes_1h;

    void merge(const TokenUsage& later);  // the larger known value of each field
};

// The usage a single JSON value carries (an answer, a stream event or a list
// of stream chunks), and the model it names.
TokenUsage usage_in(const nlohmann::json& value);
std::optional<std::string> model_in(const nlohmann::json& value);
// The cache writes of a usage, split by how long the cache keeps them.
CacheWrites cache_writes_of(const TokenUsage& usage);

class UsageReader {
public:
    explicit UsageReader(bool event_stream) : event_stream_(event_stream) {}

    void feed(std::string_view bytes);
    void finish();

    const TokenUsage& usage() const { return usage_; }
    const std::optional<std::string>& model() const { return model_; }
    // The stream carried an error event (Anthropic's "event: error", an
    // OpenAI chunk holding an error): the provider gave up mid-answer.
    bool error_event() const { return error_event_; }

private:
    void take(const nlohmann::json& value);
    void line(std::string_view text);
    void end_event();

    bool event_stream_;
    bool overflow_ = false;
    bool error_event_ = false;
    std::string event_name_;  // of the current event, when it named one
    std::string pending_;     // unparsed bytes: a partial line, or the whole plain body
    std::string data_;        // data lines of the current event
    TokenUsage usage_;
    std::optional<std::string> model_;
};

}  // namespace vexa::service
