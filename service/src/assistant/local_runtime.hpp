// The local model runtimes the assistant can answer with: an Ollama server
// or an OpenAI-compatible one (llama.cpp, vLLM, LM Studio, LocalAI), on this
// machine or the LAN. A probe lists the runtime's models; an unreachable
// runtime is an answer (offline, with the reason), not a failure.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/model_call.hpp"

namespace vexa::service::assistant {

enum class RuntimeType { Ollama, OpenAiCompatible };

// The alias table of runtime names: "", "ollama" -> Ollama; "openai",
// "openai_compatible", "llama_cpp", "lmstudio", "vllm", "localai", ... ->
// OpenAI-compatible; anything else Ollama.
RuntimeType runtime_type_from(std::string_view word);
const char* runtime_type_word(RuntimeType type);   // "ollama", "openai_compatible"
const char* runtime_type_label(RuntimeType type);  // "Ollama", "OpenAI-compatible"
const char* default_local_base(RuntimeType type);

// An endpoint the assistant may call: http or https, no user, query or fragment.
bool is_valid_runtime_base(std::string_view base);

// {online, installed, models: [{id, label, size, owned_by}], detail,
//  base_url, runtime_type, model_count}. The probe waits at most `limits`.
nlohmann::json probe_local_runtime(RuntimeType type, const std::string& base, const std::string& key,
                                   const CallLimits& limits);

// The models of a probe answer body, as the status lists them.
nlohmann::json models_of_answer(RuntimeType type, std::string_view body);

ModelCall local_generate(RuntimeType type, const std::string& base, const std::string& model, const std::string& key,
                         const Prompt& prompt);

}  // namespace vexa::service::assistant
