// Reads a model's answer as it streams in, in the wire format of its
// runtime: Ollama's newline-delimited JSON, or server-sent events of the
// OpenAI chat, Anthropic messages or Gemini shape. The same reader takes a
// plain (not streamed) JSON answer of that format, so a peer that ignores
// the stream request is read all the same. Text pieces are joined; an error
// the stream itself reports is kept as the last piece named it. The served
// model and the token usage are read as the capture proxy reads them
// (proxy/usage_reader.hpp), Ollama's own counts besides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "proxy/usage_reader.hpp"

namespace vexa::service::assistant {

enum class WireFormat { OllamaNdjson, OpenAiChat, AnthropicMessages, GeminiContent };

struct StreamedText {
    std::string text;
    std::string served_model;  // "" when the peer did not say
    TokenUsage usage;
    std::string error;      // an error the answer itself carried
    bool finished = false;  // the peer marked the end of its answer
};

class StreamReader {
public:
    explicit StreamReader(WireFormat format) : format_(format) {}
    // Bytes as they arrive, in any pieces.
    void feed(std::string_view bytes);
    // The end of the body: a last line without its newline, or a whole JSON answer.
    void finish();
    const StreamedText& result() const { return result_; }

private:
    void line(std::string_view text);
    void dispatch_event();
    void absorb_json(std::string_view text);

    WireFormat format_;
    StreamedText result_;
    std::string pending_;  // bytes after the last newline
    std::string event_data_;
    bool whole_json_ = false;  // the body is one JSON document, read at the end
    bool decided_ = false;
    std::string whole_;
    // The body of an answer read whole is bounded by the caller's answer cap.
};

}  // namespace vexa::service::assistant
