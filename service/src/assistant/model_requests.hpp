// The shape of each model call the assistant makes: where it goes, its
// headers (the key always in a header, never in the URL) and its body, for
// the local runtimes (Ollama, OpenAI-compatible servers) and the cloud
// lanes (OpenAI, Anthropic, Google AI Studio, Vertex, the free router, a
// custom OpenAI-compatible endpoint). Every answer is asked for streamed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assistant/stream_reader.hpp"
#include "outbound/https_call.hpp"
#include "support/result.hpp"

namespace vexa::service::assistant {

struct ModelCall {
    WireFormat format = WireFormat::OpenAiChat;
    std::string url;
    outbound::Headers headers;
    std::string body;
    std::vector<std::string> secrets;  // removed from any text the peer answers
};

struct Prompt {
    std::string system;
    std::string user;
    int max_output_tokens = 1024;
};

// base + path for an OpenAI-compatible server: a base that already ends in
// "/v1" is not given a second one.
std::string openai_compatible_url(std::string_view base, std::string_view path_below_v1);

// A model id that may stand in a URL path segment (Gemini, Vertex):
// letters, digits and . _ - : @ only.
bool is_path_safe_model(std::string_view model);

// Local runtimes; the key, when set, goes as "Authorization: Bearer".
outbound::Request ollama_tags(std::string_view base, std::string_view key);
outbound::Request openai_models(std::string_view base, std::string_view key);
ModelCall ollama_generate(std::string_view base, std::string_view model, std::string_view key, const Prompt& p);
ModelCall openai_compatible_chat(std::string_view base, std::string_view model, std::string_view key, const Prompt& p);

// Cloud lanes. openai_base and openrouter_base already end in their "/v1".
ModelCall openai_chat(std::string_view openai_base, std::string_view model, std::string_view key, const Prompt& p);
ModelCall anthropic_messages(std::string_view base, std::string_view model, std::string_view key, const Prompt& p);
Result<ModelCall> gemini_generate(std::string_view base, std::string_view model, std::string_view key, const Prompt& p);
Result<ModelCall> vertex_generate(std::string_view base, std::string_view project, std::string_view location,
                                  std::string_view model, std::string_view access_token, const Prompt& p);
// The Vertex endpoint of a location when none is configured.
std::string vertex_default_base(std::string_view location);

}  // namespace vexa::service::assistant
