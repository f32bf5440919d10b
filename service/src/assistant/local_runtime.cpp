#include "assistant/local_runtime.hpp"

#include <cstdio>

#include "assistant/redaction.hpp"
#include "proxy/proxy_input.hpp"
#include "support/ascii.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

RuntimeType runtime_type_from(std::string_view word) {
    std::string w = ascii_lowercase(trim_ascii_whitespace(word));
    for (const char* alias : {"openai", "openai_compatible", "openai-compatible", "oai", "llama_cpp", "llama-cpp",
                              "llamacpp", "lmstudio", "lm-studio", "vllm", "localai"})
        if (w == alias) return RuntimeType::OpenAiCompatible;
    return RuntimeType::Ollama;
}

const char* runtime_type_word(RuntimeType type) { return type == RuntimeType::Ollama ? "ollama" : "openai_compatible"; }

const char* runtime_type_label(RuntimeType type) {
    return type == RuntimeType::Ollama ? "Ollama" : "OpenAI-compatible";
}

const char* default_local_base(RuntimeType type) {
    return type == RuntimeType::Ollama ? "http://127.0.0.1:11434" : "http://127.0.0.1:8080";
}

bool is_valid_runtime_base(std::string_view base) { return parse_upstream_base(base).has_value(); }

namespace {

std::string size_text(const Json& bytes) {
    if (!bytes.is_number() || bytes.get<double>() <= 0) return {};
    double b = bytes.get<double>();
    char buf[32];
    if (b >= 1e9) std::snprintf(buf, sizeof buf, "%.1f GB", b / 1e9);
    else std::snprintf(buf, sizeof buf, "%.0f MB", b / 1e6);
    return buf;
}

Json text_or_null(const std::string& s) { return s.empty() ? Json(nullptr) : Json(s); }

}  // namespace

Json models_of_answer(RuntimeType type, std::string_view body) {
    Json doc = Json::parse(body, nullptr, false);
    Json models = Json::array();
    if (!doc.is_object()) return models;
    const char* list_key = type == RuntimeType::Ollama ? "models" : "data";
    if (!doc.contains(list_key) || !doc[list_key].is_array()) return models;
    for (const Json& m : doc[list_key]) {
        if (!m.is_object()) continue;
        std::string id;
        for (const char* k : {"name", "model", "id"})
            if (id.empty() && m.contains(k) && m[k].is_string()) id = m[k].get<std::string>();
        if (id.empty()) continue;
        std::string size = size_text(m.value("size", Json()));
        if (size.empty() && m.contains("details") && m["details"].is_object())
            size = m["details"].value("parameter_size", "");
        std::string owner = m.contains("owned_by") && m["owned_by"].is_string() ? m["owned_by"].get<std::string>() : "";
        models.push_back({{"id", id}, {"label", id}, {"size", text_or_null(size)}, {"owned_by", text_or_null(owner)}});
    }
    return models;
}

Json probe_local_runtime(RuntimeType type, const std::string& base, const std::string& key, const CallLimits& limits) {
    const std::string label = runtime_type_label(type);
    Json status = {{"online", false}, {"installed", nullptr}, {"models", Json::array()},
                   {"detail", ""},    {"base_url", base},     {"runtime_type", runtime_type_word(type)},
                   {"model_count", 0}};
    if (!is_valid_runtime_base(base)) {
        status["detail"] = "The local runtime endpoint is not an http or https URL.";
        return status;
    }
    if (outbound::url_names_own_listener(base, limits.own_listener)) {
        status["detail"] = outbound::kOwnListener;
        return status;
    }
    outbound::Request r =
        with_limits(type == RuntimeType::Ollama ? ollama_tags(base, key) : openai_models(base, key), limits);
    auto answer = outbound::call(r, limits.own_listener);
    std::vector<std::string> secrets;
    if (!key.empty()) secrets.push_back(key);
    if (!answer) {
        status["detail"] = label + " is not reachable at " + base + ": " + answer.error().message;
        return status;
    }
    if (answer->status >= 300 && answer->status < 400) {
        status["detail"] = label + " at " + base + " answered with a redirect, which is not followed.";
        return status;
    }
    if (answer->status != 200) {
        std::string text = upstream_error_text(answer->body, secrets);
        status["detail"] = label + " at " + base + " answered " + std::to_string(answer->status) +
                           (text.empty() ? std::string() : ": " + text);
        return status;
    }
    Json models = models_of_answer(type, answer->body);
    status["online"] = true;
    status["installed"] = true;
    status["model_count"] = models.size();
    status["detail"] = label + " is online at " + base + " with " + std::to_string(models.size()) +
                       (models.size() == 1 ? " model." : " models.");
    status["models"] = std::move(models);
    return status;
}

ModelCall local_generate(RuntimeType type, const std::string& base, const std::string& model, const std::string& key,
                         const Prompt& prompt) {
    return type == RuntimeType::Ollama ? ollama_generate(base, model, key, prompt)
                                       : openai_compatible_chat(base, model, key, prompt);
}

}  // namespace vexa::service::assistant
