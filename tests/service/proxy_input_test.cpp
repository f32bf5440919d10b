// What the capture proxy reads from a request before deciding anything: the
// upstream URL, the body's facts and the reservation they lead to.
#include <gtest/gtest.h>

#include <cmath>

#include "metering/request_estimate.hpp"
#include "pricing/price_table.hpp"
#include "proxy/proxy_input.hpp"
#include "proxy/resolved_targets.hpp"

namespace vexa::service {
namespace {

TEST(ProxyInput, TheUpstreamUrlIsBuiltFromTheCheckedPathOnly) {
    struct Case {
        const char* target;
        const char* url;  // nullptr: refused
    };
    const Case cases[] = {
        {"/proxy/openai/v1/chat/completions", "http://127.0.0.1:9/v1/chat/completions"},
        {"/proxy/openai/v1/chat/completions?stream=1&a=%2F", "http://127.0.0.1:9/v1/chat/completions?stream=1&a=%2F"},
        {"/proxy/%6Fpenai/v1/models/gpt-4o%3Aa%40b", "http://127.0.0.1:9/v1/models/gpt-4o:a@b"},
        {"/proxy/openai/v1/responses/r1?include[]=a.b", "http://127.0.0.1:9/v1/responses/r1?include[]=a.b"},
        {"/proxy/openai/v1/", "http://127.0.0.1:9/v1/"},
        {"/proxy/openai/v1", nullptr},
        {"/proxy/openai/v10/chat", nullptr},
        {"/proxy/openai/v1%2Fchat", nullptr},
        {"/proxy/openai/v1/a/../../x", nullptr},
        {"/proxy/openai/v1/%2E", nullptr},
        {"/proxy/openai/v1/a%5Cb", nullptr},
        {"/proxy/openai/v1/a%25b", nullptr},
        {"/proxy/openai/v1/a%2", nullptr},
        {"/proxy/openai/v1/a b", nullptr},
        {"/proxy/openai/v1/\xc3\xa9", nullptr},
        {"http://evil/proxy/openai/v1/x", nullptr},
        {"/proxy/openai/v1/x?a=\r\n", nullptr},
    };
    for (const auto& c : cases) {
        auto r = resolve_upstream("http://127.0.0.1:9/v1", c.target, "/proxy/openai/v1");
        if (c.url) {
            ASSERT_TRUE(r) << c.target << ": " << r.error().message;
            EXPECT_EQ(r->url, c.url) << c.target;
        } else {
            EXPECT_FALSE(r) << c.target << " -> " << r->url;
        }
    }
}

TEST(ProxyInput, EachConfiguredUpstreamIsReadOnceAndOneThatIsNoPlainUrlRefusesEveryRequest) {
    const ConfiguredUpstreams read = read_upstreams({{"openai", "http://127.0.0.1:9/v1"},
                                                     {"anthropic", "http://user:secret@127.0.0.1:9"},
                                                     {"google", "ftp://127.0.0.1/v1"},
                                                     {"xai", "http://127.0.0.1:9/v1?key=1"}});
    ASSERT_EQ(read.size(), 4u);
    ASSERT_TRUE(read.at("openai").base);
    EXPECT_EQ(read.at("openai").base->port, "9");
    auto ok = resolve_upstream(read.at("openai"), "/proxy/openai/v1/chat/completions?a=1", "/proxy/openai/v1");
    ASSERT_TRUE(ok) << ok.error().message;
    EXPECT_EQ(ok->url, "http://127.0.0.1:9/v1/chat/completions?a=1");
    EXPECT_EQ(ok->path, "/chat/completions");
    EXPECT_FALSE(resolve_upstream(read.at("openai"), "/proxy/openai/v1/a/../../x", "/proxy/openai/v1"));
    for (const char* provider : {"anthropic", "google", "xai"}) {
        EXPECT_FALSE(read.at(provider).base) << provider;
        auto refused = resolve_upstream(read.at(provider), "/proxy/p/v1/chat/completions", "/proxy/p");
        ASSERT_FALSE(refused) << provider << " -> " << refused->url;
        EXPECT_EQ(refused.error().kind, ErrorKind::Other) << provider;
        EXPECT_EQ(refused.error().message,
                  "Vexa's upstream address for this provider is not a plain http or https URL.")
            << provider;
    }
}

TEST(ProxyInput, ATargetResolvedBeforeGivesItsOwnUpstreamsAnswerAgain) {
    const ConfiguredUpstreams read = read_upstreams(
        {{"openai", "http://127.0.0.1:9/v1"}, {"xai", "http://127.0.0.1:10/v1"}, {"google", "ftp://127.0.0.1/v1"}});
    struct Case {
        const char* provider;
        const char* target;
        const char* base_path;
    };
    // Two upstreams behind the same base path and target, targets that
    // differ only in their query, refusals of the path and of the upstream.
    const Case cases[] = {
        {"openai", "/proxy/p/v1/chat/completions", "/proxy/p/v1"},
        {"xai", "/proxy/p/v1/chat/completions", "/proxy/p/v1"},
        {"openai", "/proxy/p/v1/chat/completions", "/proxy/p"},
        {"openai", "/proxy/p/v1/models?key=a", "/proxy/p/v1"},
        {"openai", "/proxy/p/v1/models?key=b", "/proxy/p/v1"},
        {"openai", "/proxy/p/v1/a/../../x", "/proxy/p/v1"},
        {"google", "/proxy/p/v1/chat/completions", "/proxy/p/v1"},
    };
    ResolvedTargets resolved;
    for (int round = 0; round < 3; ++round) {
        for (const auto& c : cases) {
            const ConfiguredUpstream& upstream = read.at(c.provider);
            auto want = resolve_upstream(upstream, c.target, c.base_path);
            auto got = resolved.resolve(c.provider, upstream, c.target, c.base_path);
            const std::string label = std::string(c.provider) + " " + c.target + " under " + c.base_path;
            ASSERT_EQ(static_cast<bool>(got), static_cast<bool>(want)) << label << ", round " << round;
            if (want) {
                EXPECT_EQ(got->url, want->url) << label;
                EXPECT_EQ(got->path, want->path) << label;
            } else {
                EXPECT_EQ(got.error().message, want.error().message) << label;
            }
        }
    }
    // Past the bound on what is kept, every target still resolves as its own.
    for (int i = 0; i < 600; ++i) {
        const std::string target = "/proxy/p/v1/m" + std::to_string(i % 300);
        auto got = resolved.resolve("openai", read.at("openai"), target, "/proxy/p/v1");
        ASSERT_TRUE(got) << target;
        EXPECT_EQ(got->url, "http://127.0.0.1:9/v1/m" + std::to_string(i % 300));
    }
}

TEST(ProxyInput, OnlyTheConfiguredOriginUnderItsBasePathCounts) {
    auto base = parse_upstream_base("https://API.example.com/v1/");
    ASSERT_TRUE(base);
    EXPECT_EQ(base->port, "443");
    EXPECT_EQ(base->path, "/v1");
    struct Case {
        const char* url;
        bool stays;
    };
    const Case cases[] = {
        {"https://api.example.com/v1/x", true},        {"https://api.example.com:443/v1/x", true},
        {"https://api.example.com/v1x", false},        {"https://api.example.com/v2/x", false},
        {"https://api.example.com/v1/../v2/x", false}, {"https://api.example.com%2F@evil.test/v1/x", false},
        {"https://user@api.example.com/v1/x", false},  {"http://api.example.com/v1/x", false},
        {"https://api.example.com:8443/v1/x", false},  {"https://evil.test/v1/x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(url_stays_under(*base, c.url), c.stays) << c.url;
    for (const char* bad : {"ftp://h/x", "https://u:p@h/x", "https://h/x?q=1", "https://h/x#f", "h/x"})
        EXPECT_FALSE(parse_upstream_base(bad)) << bad;
}

TEST(ProxyInput, BodyFactsAreReadExactlyOrNotAtAll) {
    struct Case {
        const char* body;
        const char* model;
        bool unreadable;
        bool streamed;
        std::optional<std::int64_t> ceiling;
        bool out_of_range;
    };
    const Case cases[] = {
        {R"({"model":"gpt-4o","stream":true,"max_tokens":100})", "gpt-4o", false, true, 100, false},
        {R"({"model":"gpt-4o","max_tokens":10,"max_completion_tokens":300})", "gpt-4o", false, false, 300, false},
        {R"({"model":"gpt-4o","max_tokens":100.0,"stream":null,"model":"gpt-4o"})", "gpt-4o", false, false, 100, false},
        {R"({"messages":[{"model":"inner","max_tokens":-1}],"metadata":{"stream":"x"}})", "", false, false,
         std::nullopt, false},
        {R"({"generationConfig":{"maxOutputTokens":2048}})", "", false, false, 2048, false},
        {R"({"generation_config":{"max_output_tokens":9223372036854775807}})", "", false, false, std::nullopt, true},
        {R"({"model":"gpt-4o","max_tokens":1000000001})", "gpt-4o", false, false, std::nullopt, true},
        {R"({"model":"gpt-4o","max_output_tokens":"1"})", "gpt-4o", false, false, std::nullopt, true},
        {R"({"model":"a","model":"b"})", "a", true, false, std::nullopt, false},
        {R"({"model":7})", "", true, false, std::nullopt, false},
        {R"({"model":"gpt-4o\n"})", "", true, false, std::nullopt, false},
        {R"({"model":"gpt-4o",})", "", true, false, std::nullopt, false},
        {R"({"model":"\udc00"})", "", true, false, std::nullopt, false},
        {R"([{"model":"gpt-4o"}])", "", true, false, std::nullopt, false},
        {"", "", false, false, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto f = read_body_facts(c.body, BodyRead::JsonText);
        ASSERT_TRUE(f) << c.body;
        EXPECT_EQ(f->model, c.model) << c.body;
        EXPECT_EQ(f->model_unreadable, c.unreadable) << c.body;
        EXPECT_EQ(f->streamed, c.streamed) << c.body;
        EXPECT_EQ(f->output_ceiling, c.ceiling) << c.body;
        EXPECT_EQ(f->ceiling_out_of_range, c.out_of_range) << c.body;
    }
    EXPECT_FALSE(read_body_facts(R"({"stream":"true"})", BodyRead::JsonText));
    EXPECT_TRUE(read_body_facts("--boundary\r\n", body_kind("POST", "multipart/form-data; boundary=x")));
    EXPECT_EQ(body_kind("POST", "Multipart/Form-Data"), BodyRead::Opaque);
    EXPECT_EQ(body_kind("POST", ""), BodyRead::JsonText);
    struct Endpoint {
        const char* method;
        const char* path;
        bool takes_model;
    };
    const Endpoint endpoints[] = {
        {"POST", "/chat/completions", true},
        {"POST", "/v1/messages/", true},
        {"POST", "/v1/messages/count_tokens", true},
        {"POST", "/v1beta/models/gemini-2.5-flash:StreamGenerateContent", true},
        {"POST", "/audio/transcriptions", true},
        {"GET", "/models", false},
        {"GET", "/chat/completions", false},
        {"POST", "/files", false},
        {"POST", "/v1/messages/batches", false},
    };
    for (const auto& e : endpoints) EXPECT_EQ(endpoint_takes_model(e.method, e.path), e.takes_model) << e.path;
    EXPECT_EQ(model_in_path("/v1beta/models/gemini-2.5-flash:streamGenerateContent"), "gemini-2.5-flash");
    EXPECT_EQ(model_in_path("/v1beta/tunedModels/x:generateContent"), "");
}

TEST(ProxyInput, ACallWithoutACeilingIsReservedAtWhatItsModelMayWrite) {
    const ModelPrice price{2.5, 10, std::nullopt, std::nullopt, std::nullopt};
    const CatalogModelRef known{"gpt-4o", price, 16384, 128000};
    const CatalogModelRef no_max{"gpt-4", price, std::nullopt, 8192};
    const CatalogModelRef bare{"new-model", price, std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        BodyFacts facts;
        OutputKind output;
        const CatalogModelRef* model;
        std::int64_t tokens;  // with 400 body bytes: 101 input tokens
        bool sized;
    };
    BodyFacts none, ceiling, wild;
    ceiling.output_ceiling = 500;
    wild.ceiling_out_of_range = true;
    const Case cases[] = {
        {"the catalog's maximum", none, OutputKind::Generates, &known, 101 + 16384, true},
        {"the context when smaller than the fallback", none, OutputKind::Generates, &no_max, 101 + 8192, true},
        {"the fallback", none, OutputKind::Generates, &bare, 101 + kFallbackOutputTokens, true},
        {"an unknown model", none, OutputKind::Generates, nullptr, 101 + kFallbackOutputTokens, true},
        {"the request's own ceiling", ceiling, OutputKind::Generates, &known, 101 + 500, true},
        {"embeddings", none, OutputKind::None, &known, 101, true},
        {"a ceiling out of range", wild, OutputKind::Generates, &known, 0, false},
    };
    for (const auto& c : cases) {
        RequestEstimate e = estimate_request(400, c.facts, c.output, c.model);
        EXPECT_EQ(e.tokens, c.tokens) << c.name;
        EXPECT_EQ(e.sized, c.sized) << c.name;
        EXPECT_EQ(e.cost_micros.has_value(), c.sized && c.model != nullptr) << c.name;
    }
    EXPECT_EQ(estimate_request(400, none, OutputKind::Generates, &known).cost_micros,
              std::llround(101 * 2.5 + 16384 * 10));
    EXPECT_FALSE(cost_micros(price, kMaxTokenCount + 1, 0, 0));
}

TEST(ProxyInput, ARerouteRewritesOnlyTheTopLevelModel) {
    struct Case {
        const char* body;
        const char* rewritten;  // nullptr: no model to rewrite
    };
    const Case cases[] = {
        {R"({"model":"gpt-4o","n":1})", R"({"model":"gpt-4o-mini","n":1})"},
        {R"( { "a" : {"model":"x"}, "model" :	"gpt-4o" } )",
         R"( { "a" : {"model":"x"}, "model" :	"gpt-4o-mini" } )"},
        {R"({"messages":[{"model":"x"}],"model":"g\"pt"})", R"({"messages":[{"model":"x"}],"model":"gpt-4o-mini"})"},
        {R"({"mod\u0065l":"gpt-4o"})", R"({"mod\u0065l":"gpt-4o-mini"})"},
        {R"({"note":"model","x":"model"})", nullptr},
        {R"({"a":{"model":"gpt-4o"}})", nullptr},
        {R"({"model":null})", nullptr},
        {R"({"model":["gpt-4o"]})", nullptr},
        {R"({"model":"a","model":"a"})", nullptr},
        {R"(["model","gpt-4o"])", nullptr},
    };
    for (const auto& c : cases) {
        auto span = top_level_model_span(c.body);
        if (!c.rewritten) {
            EXPECT_FALSE(span) << c.body;
            continue;
        }
        ASSERT_TRUE(span) << c.body;
        EXPECT_EQ(with_model(c.body, *span, "gpt-4o-mini"), c.rewritten) << c.body;
    }
    // A fallback id is written as a JSON string.
    auto span = top_level_model_span(R"({"model":"a"})");
    ASSERT_TRUE(span);
    EXPECT_EQ(with_model(R"({"model":"a"})", *span, "we\"ird"), R"({"model":"we\"ird"})");
}

}  // namespace
}  // namespace vexa::service
