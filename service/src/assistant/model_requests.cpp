#include "assistant/model_requests.hpp"

#include <nlohmann/json.hpp>

#include "proxy/proxy_input.hpp"
#include "support/ascii.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

outbound::Headers json_headers(std::string_view accept) {
    return {{"Content-Type", "application/json"}, {"Accept", std::string(accept)}};
}

void add_bearer(outbound::Headers& h, std::vector<std::string>& secrets, std::string_view key) {
    if (key.empty()) return;
    h.emplace_back("Authorization", "Bearer " + std::string(key));
    secrets.emplace_back(key);
}

Json chat_messages(const Prompt& p) {
    Json m = Json::array();
    if (!p.system.empty()) m.push_back({{"role", "system"}, {"content", p.system}});
    m.push_back({{"role", "user"}, {"content", p.user}});
    return m;
}

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

ModelCall chat_call(std::string url, std::string_view model, std::string_view key, const Prompt& p) {
    ModelCall c;
    c.format = WireFormat::OpenAiChat;
    c.url = std::move(url);
    c.headers = json_headers("text/event-stream");
    add_bearer(c.headers, c.secrets, key);
    c.body = dump({{"model", model},
                   {"messages", chat_messages(p)},
                   {"stream", true},
                   {"stream_options", {{"include_usage", true}}},
                   {"max_tokens", p.max_output_tokens}});
    return c;
}

Json gemini_body(const Prompt& p) {
    Json body = {{"contents", Json::array({{{"role", "user"}, {"parts", Json::array({{{"text", p.user}}})}}})},
                 {"generationConfig", {{"maxOutputTokens", p.max_output_tokens}}}};
    if (!p.system.empty()) body["systemInstruction"] = {{"parts", Json::array({{{"text", p.system}}})}};
    return body;
}

}  // namespace

std::string openai_compatible_url(std::string_view base, std::string_view path_below_v1) {
    std::string b = without_trailing_slash(base);
    if (!b.ends_with("/v1")) b += "/v1";
    return b + std::string(path_below_v1);
}

bool is_path_safe_model(std::string_view model) {
    if (model.empty() || model.size() > 200 || model == "." || model == "..") return false;
    for (char c : model)
        if (!(is_ascii_alnum(c) || c == '.' || c == '_' || c == '-' || c == ':' || c == '@')) return false;
    return true;
}

outbound::Request ollama_tags(std::string_view base, std::string_view key) {
    outbound::Request r;
    r.url = without_trailing_slash(base) + "/api/tags";
    r.headers = {{"Accept", "application/json"}};
    if (!key.empty()) r.headers.emplace_back("Authorization", "Bearer " + std::string(key));
    return r;
}

outbound::Request openai_models(std::string_view base, std::string_view key) {
    outbound::Request r;
    r.url = openai_compatible_url(base, "/models");
    r.headers = {{"Accept", "application/json"}};
    if (!key.empty()) r.headers.emplace_back("Authorization", "Bearer " + std::string(key));
    return r;
}

ModelCall ollama_generate(std::string_view base, std::string_view model, std::string_view key, const Prompt& p) {
    ModelCall c;
    c.format = WireFormat::OllamaNdjson;
    c.url = without_trailing_slash(base) + "/api/generate";
    c.headers = json_headers("application/x-ndjson");
    add_bearer(c.headers, c.secrets, key);
    Json body = {
        {"model", model}, {"prompt", p.user}, {"stream", true}, {"options", {{"num_predict", p.max_output_tokens}}}};
    if (!p.system.empty()) body["system"] = p.system;
    c.body = dump(body);
    return c;
}

ModelCall openai_compatible_chat(std::string_view base, std::string_view model, std::string_view key, const Prompt& p) {
    return chat_call(openai_compatible_url(base, "/chat/completions"), model, key, p);
}

ModelCall openai_chat(std::string_view openai_base, std::string_view model, std::string_view key, const Prompt& p) {
    return chat_call(without_trailing_slash(openai_base) + "/chat/completions", model, key, p);
}

ModelCall anthropic_messages(std::string_view base, std::string_view model, std::string_view key, const Prompt& p) {
    ModelCall c;
    c.format = WireFormat::AnthropicMessages;
    c.url = without_trailing_slash(base) + "/v1/messages";
    c.headers = json_headers("text/event-stream");
    c.headers.emplace_back("x-api-key", std::string(key));
    c.headers.emplace_back("anthropic-version", "2023-06-01");
    c.secrets.emplace_back(key);
    Json body = {{"model", model},
                 {"max_tokens", p.max_output_tokens},
                 {"messages", Json::array({{{"role", "user"}, {"content", p.user}}})},
                 {"stream", true}};
    if (!p.system.empty()) body["system"] = p.system;
    c.body = dump(body);
    return c;
}

Result<ModelCall> gemini_generate(std::string_view base, std::string_view model, std::string_view key,
                                  const Prompt& p) {
    if (!is_path_safe_model(model)) return fail(ErrorKind::InvalidInput, "The Google model id is not valid.");
    ModelCall c;
    c.format = WireFormat::GeminiContent;
    c.url = without_trailing_slash(base) + "/v1beta/models/" + std::string(model) + ":streamGenerateContent?alt=sse";
    c.headers = json_headers("text/event-stream");
    c.headers.emplace_back("x-goog-api-key", std::string(key));
    c.secrets.emplace_back(key);
    c.body = dump(gemini_body(p));
    return c;
}

std::string vertex_default_base(std::string_view location) {
    if (location.empty() || location == "global") return "https://aiplatform.googleapis.com";
    return "https://" + std::string(location) + "-aiplatform.googleapis.com";
}

Result<ModelCall> vertex_generate(std::string_view base, std::string_view project, std::string_view location,
                                  std::string_view model, std::string_view access_token, const Prompt& p) {
    if (!is_path_safe_model(model)) return fail(ErrorKind::InvalidInput, "The Vertex model id is not valid.");
    if (!is_path_safe_model(project) || !is_path_safe_model(location))
        return fail(ErrorKind::InvalidInput, "The Google Cloud project or location is not valid.");
    ModelCall c;
    c.format = WireFormat::GeminiContent;
    c.url = without_trailing_slash(base) + "/v1/projects/" + std::string(project) + "/locations/" +
            std::string(location) + "/publishers/google/models/" + std::string(model) +
            ":streamGenerateContent?alt=sse";
    c.headers = json_headers("text/event-stream");
    add_bearer(c.headers, c.secrets, access_token);
    c.body = dump(gemini_body(p));
    return c;
}

}  // namespace vexa::service::assistant
