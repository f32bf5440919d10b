#include "proxy/local_sources.hpp"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "proxy/proxy_input.hpp"
#include "support/atomic_file.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

// Each window a whole number of milliseconds within bounds; absent keys keep
// their defaults.
Result<void> read_frontier_windows(const Json& f, FrontierWindows& w) {
    if (!f.is_object()) return fail(ErrorKind::InvalidInput, "frontier must be an object");
    struct Key {
        const char* name;
        std::int64_t* target;
    };
    for (Key k :
         {Key{"stale_after_ms", &w.stale_after_ms}, Key{"gone_after_ms", &w.gone_after_ms},
          Key{"selection_window_ms", &w.selection_window_ms}, Key{"ambiguity_window_ms", &w.ambiguity_window_ms},
          Key{"pin_ttl_ms", &w.pin_ttl_ms}, Key{"handoff_expiry_ms", &w.handoff_expiry_ms}}) {
        if (!f.contains(k.name)) continue;
        const Json& v = f[k.name];
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 86'400'000)
            return fail(ErrorKind::InvalidInput, "frontier windows must be 0-86400000 ms");
        *k.target = v.get<std::int64_t>();
    }
    if (f.contains("max_tabs")) {
        const Json& v = f["max_tabs"];
        if (!v.is_number_integer() || v.get<std::int64_t>() < 1 || v.get<std::int64_t>() > 1000)
            return fail(ErrorKind::InvalidInput, "frontier max_tabs must be 1-1000");
        w.max_tabs = v.get<std::size_t>();
    }
    if (w.gone_after_ms < w.stale_after_ms)
        return fail(ErrorKind::InvalidInput, "frontier gone_after_ms must not be below stale_after_ms");
    return ok();
}

Result<void> read_collector_config(const Json& doc, CollectorConfig& c) {
    if (doc.contains("admin_api_bases")) {
        const Json& bases = doc["admin_api_bases"];
        if (!bases.is_object()) return fail(ErrorKind::InvalidInput, "admin_api_bases must be an object");
        for (const auto& [provider, url] : bases.items()) {
            if (!url.is_string() || !parse_upstream_base(url.get<std::string>()))
                return fail(ErrorKind::InvalidInput,
                            "admin_api_bases values must be http or https URLs without user, query or fragment");
            c.bases[provider] = without_trailing_slash(url.get<std::string>());
        }
    }
    struct Bound {
        const char* name;
        std::int64_t low, high;
        std::int64_t* target;
    };
    std::int64_t lookback = c.lookback_days;
    for (Bound b : {Bound{"collector_poll_ms", 1000, 7 * 86'400'000LL, &c.poll_ms},
                    Bound{"collector_first_poll_ms", 0, 7 * 86'400'000LL, &c.first_poll_ms},
                    Bound{"collector_lookback_days", 1, 90, &lookback}}) {
        if (!doc.contains(b.name)) continue;
        const Json& v = doc[b.name];
        if (!v.is_number_integer() || v.get<std::int64_t>() < b.low || v.get<std::int64_t>() > b.high)
            return fail(ErrorKind::InvalidInput,
                        std::string(b.name) + " must be " + std::to_string(b.low) + "-" + std::to_string(b.high));
        *b.target = v.get<std::int64_t>();
    }
    c.lookback_days = static_cast<int>(lookback);
    return ok();
}

}  // namespace

LocalSources default_local_sources(const std::string& home) {
    LocalSources s;
    s.upstreams = {
        {"openai", "https://api.openai.com/v1"},
        {"anthropic", "https://api.anthropic.com"},
        {"google", "https://generativelanguage.googleapis.com"},
        {"xai", "https://api.x.ai/v1"},
        {"meta", "https://api.llama.com/v1"},
        {"mistral", "https://api.mistral.ai/v1"},
        {"deepseek", "https://api.deepseek.com/v1"},
        {"alibaba", "https://dashscope-intl.aliyuncs.com/compatible-mode/v1"},
        {"together", "https://api.together.xyz/v1"},
    };
    s.assistant = default_assistant_sources();
    if (!home.empty()) {
        s.codex_sessions_dir = home + "/.codex/sessions";
        s.claude_code_usage_file = home + "/.claude/vexa-usage.jsonl";
    }
    return s;
}

namespace {

Result<void> refuse_own_listener(const LocalSources& s, const outbound::OwnListener& own) {
    auto check = [&](const char* what, const std::string& url) -> Result<void> {
        if (outbound::url_names_own_listener(url, own))
            return fail(ErrorKind::InvalidInput, std::string(what) + ": " + outbound::kOwnListener);
        return ok();
    };
    for (const auto& [provider, url] : s.upstreams) VEXA_TRY(check("proxy_upstreams", url));
    for (const auto& [provider, url] : s.collectors.bases) VEXA_TRY(check("admin_api_bases", url));
    for (const auto& [provider, url] : s.assistant.cloud_bases) VEXA_TRY(check("assistant", url));
    return check("assistant", s.assistant.oauth_token_url);
}

}  // namespace

Result<LocalSources> load_local_sources(const std::string& data_dir, const std::string& home,
                                        const outbound::OwnListener& own) {
    LocalSources s = default_local_sources(home);
    auto text = read_file(data_dir + "/local-sources.json");
    if (!text) return s;  // no file: the defaults
    Json doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return fail(ErrorKind::InvalidInput, "local-sources.json is not a JSON object");
    if (doc.contains("proxy_upstreams")) {
        const Json& ups = doc["proxy_upstreams"];
        if (!ups.is_object()) return fail(ErrorKind::InvalidInput, "proxy_upstreams must be an object");
        for (const auto& [provider, url] : ups.items()) {
            if (!url.is_string() || !parse_upstream_base(url.get<std::string>()))
                return fail(ErrorKind::InvalidInput,
                            "proxy_upstreams values must be http or https URLs without user, query or fragment");
            s.upstreams[provider] = without_trailing_slash(url.get<std::string>());
        }
    }
    if (doc.contains("agent_usage")) {
        const Json& a = doc["agent_usage"];
        if (!a.is_object()) return fail(ErrorKind::InvalidInput, "agent_usage must be an object");
        if (a.contains("codex_sessions_dir") && a["codex_sessions_dir"].is_string())
            s.codex_sessions_dir = a["codex_sessions_dir"].get<std::string>();
        if (a.contains("claude_code_usage_file") && a["claude_code_usage_file"].is_string())
            s.claude_code_usage_file = a["claude_code_usage_file"].get<std::string>();
    }
    if (doc.contains("stream_heartbeat_ms")) {
        const Json& h = doc["stream_heartbeat_ms"];
        if (!h.is_number_integer() || h.get<int>() < 50 || h.get<int>() > 60000)
            return fail(ErrorKind::InvalidInput, "stream_heartbeat_ms must be 50-60000");
        s.stream_heartbeat_ms = h.get<int>();
    }
    if (doc.contains("frontier")) {
        if (auto read = read_frontier_windows(doc["frontier"], s.frontier); !read) return fail(read.error());
    }
    if (doc.contains("proxy_body_limit_bytes")) {
        // At most the service's budget for all bodies held at once.
        const Json& b = doc["proxy_body_limit_bytes"];
        if (!b.is_number_integer() || b.get<std::int64_t>() < 1024 || b.get<std::int64_t>() > 256 * 1024 * 1024)
            return fail(ErrorKind::InvalidInput, "proxy_body_limit_bytes must be 1024-268435456");
        s.proxy_body_limit_bytes = static_cast<std::size_t>(b.get<std::int64_t>());
    }
    if (auto read = read_collector_config(doc, s.collectors); !read) return fail(read.error());
    if (doc.contains("assistant")) VEXA_TRY(read_assistant_sources(doc["assistant"], s.assistant));
    VEXA_TRY(refuse_own_listener(s, own));
    return s;
}

}  // namespace vexa::service
