// Prices per million tokens, read from the catalog data file the pages also
// compile in (embedded at build time), so a request is priced exactly as the
// pages describe the model. Built once at start; lookups are one map access.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace vexa::service {

std::string_view embedded_catalog_json();

struct ModelPrice {
    double input = 0;                    // US dollars per million input tokens
    double output = 0;                   // per million output tokens
    std::optional<double> cached_input;  // per million cached input tokens
    // Per million input tokens written to a cache kept five minutes or an
    // hour, for providers that bill writes above the input rate; none where
    // a write costs what any input token does.
    std::optional<double> cache_write_5m;
    std::optional<double> cache_write_1h;
};

// Input tokens of a request that were written to a cache.
struct CacheWrites {
    std::int64_t five_minute = 0;
    std::int64_t one_hour = 0;
};

// The most tokens one request or answer is believed to carry (no model
// comes near it); counts read from callers or providers beyond it are not
// used as numbers.
inline constexpr std::int64_t kMaxTokenCount = 1'000'000'000;

struct CatalogModelRef {
    std::string id;                          // the catalog key, unique within its provider
    std::optional<ModelPrice> price;         // none when the catalog has no price
    std::optional<std::int64_t> max_output;  // the most output tokens one answer may have
    std::optional<std::int64_t> context;     // the context window in tokens
};

struct ProxyProviderRow {
    std::string provider;
    std::string base_path;  // e.g. /proxy/openai/v1
};

// The catalog's label normalisation: trimmed, lower-cased, a leading
// "models/" (or publishers/google/models path) removed, dots and runs of
// blanks turned into hyphens.
std::string normalize_model_label(std::string_view label);

class PriceTable {
public:
    static Result<PriceTable> from_catalog_json(std::string_view text);
    static const PriceTable& embedded();  // built on first use from the embedded file

    // The entry the label names for the provider, or nothing.
    const CatalogModelRef* lookup(std::string_view provider, std::string_view model_label) const;
    // A stable key for grouping and limit matching: the catalog id when the
    // label is known, else the normalised label.
    std::string model_key(std::string_view provider, std::string_view model_label) const;
    // Model limit keys carry no provider: any provider's entry matches.
    std::string model_key_any_provider(std::string_view model_label) const;

    const std::vector<ProxyProviderRow>& proxy_providers() const { return proxy_; }

private:
    std::vector<CatalogModelRef> entries_;
    std::map<std::string, std::size_t, std::less<>> index_;      // "provider:label" -> entry
    std::map<std::string, std::size_t, std::less<>> any_index_;  // "label" -> first entry
    std::vector<ProxyProviderRow> proxy_;
};

// Cost in micro-dollars of a request, or nothing when the price or a token
// count is unknown or beyond kMaxTokenCount. input_tokens includes cached_tokens and the cache writes.
std::optional<std::int64_t> cost_micros(const ModelPrice& price, std::int64_t input_tokens, std::int64_t output_tokens,
                                        std::int64_t cached_tokens, CacheWrites writes = {});

}  // namespace vexa::service
