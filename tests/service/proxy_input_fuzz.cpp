// libFuzzer target over what the capture proxy reads from callers and
// providers: the request target, the request body and the answer's bytes.
// For any input nothing may crash or overflow, an accepted target's URL must
// stay on the configured upstream under its base path, and every figure
// read must be in range. Built with clang as its own target.
//
// Input: byte 0 picks the provider route (and whether the answer is read as
// an event stream); the rest is the request target up to the first newline,
// then the body, which is also fed to the answer reader in pieces whose
// sizes come from byte 1.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "metering/request_estimate.hpp"
#include "pricing/price_table.hpp"
#include "proxy/proxy_input.hpp"
#include "proxy/usage_reader.hpp"

namespace {

using namespace vexa::service;

struct Route {
    const char* provider;
    const char* base_path;
    const char* upstream;
};

constexpr Route kRoutes[] = {
    {"openai", "/proxy/openai/v1", "http://127.0.0.1:9/v1"},
    {"anthropic", "/proxy/anthropic", "https://api.anthropic.com"},
    {"google", "/proxy/google", "http://[::1]:8080"},
    {"mistral", "/proxy/mistral/v1", "https://api.mistral.ai:443/v1/base"},
};

void check(bool ok) {
    if (!ok) std::abort();
}

void check_count(const std::optional<std::int64_t>& n) { check(!n || (*n >= 0 && *n <= 3 * kMaxTokenCount)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const Route& route = kRoutes[data[0] % std::size(kRoutes)];
    const bool event_stream = (data[0] & 0x10) != 0;
    const std::size_t piece = 1 + data[1] % 64;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    auto newline = rest.find('\n');
    std::string_view target = rest.substr(0, newline);
    std::string_view body = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);

    auto base = parse_upstream_base(route.upstream);
    check(static_cast<bool>(base));
    if (auto dest = resolve_upstream(route.upstream, target, route.base_path)) {
        check(url_stays_under(*base, dest->url));
        check(dest->url.rfind(std::string(route.upstream) + "/", 0) == 0);
        check(!dest->path.empty() && dest->path.front() == '/');
        check(dest->path.find("/../") == std::string::npos && dest->path.find("/./") == std::string::npos);
        check(dest->path.find_first_of("%\\?#") == std::string::npos);
        (void)model_in_path(dest->path);
    }

    for (BodyRead kind : {BodyRead::JsonText, BodyRead::Opaque}) {
        auto facts = read_body_facts(body, kind);
        if (!facts) {
            check(!facts.error().message.empty());
            continue;
        }
        check(facts->model.size() <= 256);
        check(!facts->output_ceiling || (*facts->output_ceiling >= 0 && *facts->output_ceiling <= kMaxTokenCount));
        const CatalogModelRef* model = PriceTable::embedded().lookup(route.provider, facts->model);
        for (OutputKind output : {OutputKind::Generates, OutputKind::None}) {
            RequestEstimate e = estimate_request(body.size(), *facts, output, model);
            check(e.tokens >= 0 && e.tokens <= 2 * kMaxTokenCount);
            check(!e.cost_micros || *e.cost_micros >= 0);
            check(e.sized || (e.tokens == 0 && !e.cost_micros));
        }
    }

    UsageReader reader(event_stream);
    for (std::size_t at = 0; at < body.size(); at += piece) reader.feed(body.substr(at, piece));
    reader.finish();
    const TokenUsage& u = reader.usage();
    check_count(u.input);
    check_count(u.output);
    check_count(u.cached);
    if (u.input && u.output) {
        if (const CatalogModelRef* m = PriceTable::embedded().lookup(route.provider, reader.model().value_or(""));
            m && m->price) {
            auto cost = cost_micros(*m->price, *u.input, *u.output, u.cached.value_or(0));
            check(!cost || *cost >= 0);
        }
    }
    (void)content_length_value(target);
    (void)header_is_clean(target, body);
    return 0;
}
