#include "proxy/assistant_sources.hpp"

#include <cstdint>

#include "proxy/proxy_input.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

Result<void> read_url(const Json& v, const char* name, std::string& out) {
    if (!v.is_string() || !parse_upstream_base(v.get<std::string>()))
        return fail(ErrorKind::InvalidInput,
                    std::string("assistant ") + name + " must be an http or https URL without user, query or fragment");
    out = without_trailing_slash(v.get<std::string>());
    return ok();
}

}  // namespace

AssistantSources default_assistant_sources() {
    AssistantSources s;
    s.cloud_bases = {
        {"openai", "https://api.openai.com/v1"},
        {"anthropic", "https://api.anthropic.com"},
        {"google", "https://generativelanguage.googleapis.com"},
        {"openrouter", "https://openrouter.ai/api/v1"},
    };
    return s;
}

Result<void> read_assistant_sources(const Json& member, AssistantSources& out) {
    if (!member.is_object()) return fail(ErrorKind::InvalidInput, "assistant must be an object");
    if (member.contains("cloud_bases")) {
        const Json& bases = member["cloud_bases"];
        if (!bases.is_object()) return fail(ErrorKind::InvalidInput, "assistant cloud_bases must be an object");
        for (const auto& [provider, url] : bases.items())
            VEXA_TRY(read_url(url, "cloud_bases values", out.cloud_bases[provider]));
    }
    if (member.contains("oauth_token_url"))
        VEXA_TRY(read_url(member["oauth_token_url"], "oauth_token_url", out.oauth_token_url));
    for (auto [name, target] :
         {std::pair{"adc_file", &out.adc_file}, std::pair{"google_cloud_project", &out.google_cloud_project},
          std::pair{"google_cloud_location", &out.google_cloud_location}}) {
        if (!member.contains(name)) continue;
        if (!member[name].is_string())
            return fail(ErrorKind::InvalidInput, std::string("assistant ") + name + " must be a text");
        *target = member[name].get<std::string>();
    }
    struct Bound {
        const char* name;
        std::int64_t low, high;
        int* target;
    };
    for (Bound b : {Bound{"connect_timeout_ms", 50, 120'000, &out.connect_timeout_ms},
                    Bound{"idle_timeout_ms", 50, 600'000, &out.idle_timeout_ms},
                    Bound{"total_timeout_ms", 100, 1'800'000, &out.total_timeout_ms}}) {
        if (!member.contains(b.name)) continue;
        const Json& v = member[b.name];
        if (!v.is_number_integer() || v.get<std::int64_t>() < b.low || v.get<std::int64_t>() > b.high)
            return fail(ErrorKind::InvalidInput, std::string("assistant ") + b.name + " must be " +
                                                     std::to_string(b.low) + "-" + std::to_string(b.high));
        *b.target = v.get<int>();
    }
    if (member.contains("max_answer_bytes")) {
        const Json& v = member["max_answer_bytes"];
        if (!v.is_number_integer() || v.get<std::int64_t>() < 1024 || v.get<std::int64_t>() > 64 * 1024 * 1024)
            return fail(ErrorKind::InvalidInput, "assistant max_answer_bytes must be 1024-67108864");
        out.max_answer_bytes = static_cast<std::size_t>(v.get<std::int64_t>());
    }
    return ok();
}

}  // namespace vexa::service
