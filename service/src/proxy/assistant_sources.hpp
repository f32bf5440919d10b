// Where the assistant reaches its cloud providers and how long it waits,
// read from the "assistant" member of local-sources.json:
//   {"cloud_bases": {"openai": "https://api.openai.com/v1", "anthropic": ..., "google": ...,
//                    "openrouter": ..., "vertex": ...},
//    "oauth_token_url": "https://oauth2.googleapis.com/token",
//    "adc_file": "...", "google_cloud_project": "...", "google_cloud_location": "global",
//    "connect_timeout_ms": 10000, "idle_timeout_ms": 60000, "total_timeout_ms": 120000,
//    "max_answer_bytes": 4194304}
// Tests point every base at local fakes. The Vertex base, when not set, is
// Google's regional (or global) endpoint of the configured location.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::service {

struct AssistantSources {
    std::map<std::string, std::string> cloud_bases;  // provider -> base URL, no trailing slash
    std::string oauth_token_url = "https://oauth2.googleapis.com/token";
    std::string adc_file;  // "" : the standard places
    std::string google_cloud_project;
    std::string google_cloud_location;
    int connect_timeout_ms = 10'000;
    int idle_timeout_ms = 60'000;  // a local runtime loading a large model says nothing for a while
    int total_timeout_ms = 120'000;
    std::size_t max_answer_bytes = 4 * 1024 * 1024;
};

AssistantSources default_assistant_sources();

// The file's "assistant" member over the defaults; a malformed member is an error.
Result<void> read_assistant_sources(const nlohmann::json& member, AssistantSources& out);

}  // namespace vexa::service
