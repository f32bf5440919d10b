#include "pricing/price_table.hpp"

#include <cmath>

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::optional<double> price_field(const Json& cost, const char* key) {
    if (!cost.contains(key) || !cost[key].is_number()) return std::nullopt;
    double v = cost[key].get<double>();
    if (!std::isfinite(v) || v < 0) return std::nullopt;
    return v;
}

// Providers that bill cache writes above the input rate, as multiples of it:
// Anthropic charges 1.25 times for a five-minute cache, twice for an hour.
struct CacheWriteRates {
    const char* provider;
    double five_minute;
    double one_hour;
};
constexpr CacheWriteRates kCacheWriteRates[] = {{"anthropic", 1.25, 2.0}};

std::optional<std::int64_t> token_field(const Json& entry, const char* key) {
    if (!entry.contains(key) || !entry[key].is_number_integer()) return std::nullopt;
    auto v = entry[key].get<std::int64_t>();
    if (v <= 0 || v > kMaxTokenCount) return std::nullopt;
    return v;
}

const char* const kAliasFields[] = {
    "aliases",      "routingAliases", "domLabelAliases", "geminiAppLabelAliases", "aiStudioLabelAliases",
    "limitAliases", "billingAliases"};

}  // namespace

std::string normalize_model_label(std::string_view label) {
    // The pages' catalog lookup reads labels by the same rule (label-cases.json).
    const std::string key = ascii_lowercase(trim_unicode_whitespace(label));
    std::string_view rest = key;
    if (starts_with(rest, "models/")) {
        rest.remove_prefix(7);
    } else {
        bool stripped = true;
        while (stripped) {
            stripped = false;
            for (std::string_view seg : {"publishers/", "google/", "models/"}) {
                if (starts_with(rest, seg)) {
                    rest.remove_prefix(seg.size());
                    stripped = true;
                }
            }
        }
    }
    std::string out;
    bool in_blank = false;
    for (char c : rest) {
        if (is_ascii_whitespace(c)) {
            if (!in_blank) out.push_back('-');
            in_blank = true;
            continue;
        }
        in_blank = false;
        out.push_back(c == '.' ? '-' : c);
    }
    return out;
}

Result<PriceTable> PriceTable::from_catalog_json(std::string_view text) {
    Json doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("models") || !doc["models"].is_object())
        return fail(ErrorKind::InvalidInput, "catalog data is not a model catalog");
    PriceTable table;
    for (const auto& [provider, list] : doc["models"].items()) {
        if (!list.is_array()) continue;
        for (const Json& entry : list) {
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) continue;
            CatalogModelRef ref;
            ref.id = entry["id"].get<std::string>();
            if (entry.contains("costPer1M") && entry["costPer1M"].is_object()) {
                const Json& cost = entry["costPer1M"];
                auto in = price_field(cost, "input");
                auto out = price_field(cost, "output");
                if (in && out) {
                    ref.price = ModelPrice{*in, *out, price_field(cost, "cachedInput"), std::nullopt, std::nullopt};
                    for (const auto& rates : kCacheWriteRates) {
                        if (provider != rates.provider) continue;
                        ref.price->cache_write_5m = *in * rates.five_minute;
                        ref.price->cache_write_1h = *in * rates.one_hour;
                    }
                }
            }
            ref.max_output = token_field(entry, "maxOutput");
            ref.context = token_field(entry, "ctx");
            std::size_t at = table.entries_.size();
            table.entries_.push_back(std::move(ref));
            std::vector<std::string> labels = {entry["id"].get<std::string>()};
            for (const char* f : {"apiModelId", "name"})
                if (entry.contains(f) && entry[f].is_string()) labels.push_back(entry[f].get<std::string>());
            for (const char* f : kAliasFields)
                if (entry.contains(f) && entry[f].is_array())
                    for (const Json& a : entry[f])
                        if (a.is_string()) labels.push_back(a.get<std::string>());
            for (const auto& label : labels) {
                std::string key = normalize_model_label(label);
                if (key.empty()) continue;
                // A later entry of the same provider wins, as in the pages' index.
                table.index_[provider + ":" + key] = at;
                table.any_index_.emplace(key, at);
            }
        }
    }
    if (doc.contains("proxyCapture") && doc["proxyCapture"].is_array()) {
        for (const Json& row : doc["proxyCapture"]) {
            if (!row.is_object() || !row.value("proxyCapture", false)) continue;
            if (!row.contains("provider") || !row["provider"].is_string() || !row.contains("proxyBasePath") ||
                !row["proxyBasePath"].is_string())
                continue;
            table.proxy_.push_back(
                ProxyProviderRow{row["provider"].get<std::string>(), row["proxyBasePath"].get<std::string>()});
        }
    }
    return table;
}

const PriceTable& PriceTable::embedded() {
    static const PriceTable table = [] {
        auto t = from_catalog_json(embedded_catalog_json());
        return t ? std::move(*t) : PriceTable{};
    }();
    return table;
}

const CatalogModelRef* PriceTable::lookup(std::string_view provider, std::string_view model_label) const {
    std::string key = normalize_model_label(model_label);
    if (key.empty()) return nullptr;
    std::string p = normalize_model_label(provider);
    auto it = index_.find(p + ":" + key);
    return it == index_.end() ? nullptr : &entries_[it->second];
}

std::string PriceTable::model_key(std::string_view provider, std::string_view model_label) const {
    if (const auto* ref = lookup(provider, model_label)) return ref->id;
    return normalize_model_label(model_label);
}

std::string PriceTable::model_key_any_provider(std::string_view model_label) const {
    std::string key = normalize_model_label(model_label);
    auto it = any_index_.find(key);
    return it == any_index_.end() ? key : entries_[it->second].id;
}

std::optional<std::int64_t> cost_micros(const ModelPrice& price, std::int64_t input_tokens, std::int64_t output_tokens,
                                        std::int64_t cached_tokens, CacheWrites writes) {
    for (std::int64_t n : {input_tokens, output_tokens, cached_tokens, writes.five_minute, writes.one_hour})
        if (n < 0 || n > kMaxTokenCount) return std::nullopt;
    // Each part is capped by what input is left, so odd usage never prices a token twice.
    std::int64_t cached = std::min(cached_tokens, input_tokens);
    std::int64_t long_writes = std::min(writes.one_hour, input_tokens - cached);
    std::int64_t short_writes = std::min(writes.five_minute, input_tokens - cached - long_writes);
    std::int64_t plain = input_tokens - cached - long_writes - short_writes;
    // Prices are dollars per million tokens, so tokens x price is micro-dollars.
    double micros = static_cast<double>(plain) * price.input +
                    static_cast<double>(cached) * price.cached_input.value_or(price.input) +
                    static_cast<double>(short_writes) * price.cache_write_5m.value_or(price.input) +
                    static_cast<double>(long_writes) * price.cache_write_1h.value_or(price.input) +
                    static_cast<double>(output_tokens) * price.output;
    // Far beyond any real call, and llround's range stays clear.
    if (!std::isfinite(micros) || micros > 1e15) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(micros));
}

}  // namespace vexa::service
