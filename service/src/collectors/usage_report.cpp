#include "collectors/usage_report.hpp"

#include <ctime>

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

constexpr std::int64_t kMaxCount = 1'000'000'000'000;

std::string encode(std::string_view text) { return percent_encode(text); }

std::string rfc3339(std::int64_t s) {
    std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// "2025-08-01T00:00:00Z" (fractions and offsets refused) -> ms.
std::optional<std::int64_t> parse_rfc3339(const Json& v) {
    if (!v.is_string()) return std::nullopt;
    const std::string& s = v.get_ref<const std::string&>();
    std::tm tm{};
    const char* end = strptime(s.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!end || (std::string_view(end) != "Z" && std::string_view(end) != "+00:00")) return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

std::optional<std::int64_t> count(const Json& obj, const char* key) {
    if (!obj.is_object() || !obj.contains(key) || obj[key].is_null()) return std::int64_t{0};
    const Json& v = obj[key];
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > kMaxCount) return std::nullopt;
    return v.get<std::int64_t>();
}

std::optional<std::int64_t> unix_seconds_ms(const Json& v) {
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 1'000'000'000'000)
        return std::nullopt;
    return v.get<std::int64_t>() * 1000;
}

Unexpected unreadable() {
    return fail(ErrorKind::InvalidInput, "The usage report answer is not in the expected shape.");
}

}  // namespace

std::optional<ReportFormat> report_format_of(std::string_view provider) {
    if (provider == "openai") return ReportFormat::OpenAi;
    if (provider == "anthropic") return ReportFormat::Anthropic;
    return std::nullopt;
}

std::string usage_report_target(ReportFormat format, std::int64_t start_s, int limit, const std::string& page) {
    std::string t = format == ReportFormat::OpenAi
                        ? "/v1/organization/usage/completions?start_time=" + std::to_string(start_s) +
                              "&bucket_width=1d&group_by=model&limit=" + std::to_string(limit)
                        : "/v1/organizations/usage_report/messages?starting_at=" + encode(rfc3339(start_s)) +
                              "&bucket_width=1d&group_by%5B%5D=model&limit=" + std::to_string(limit);
    if (!page.empty()) t += "&page=" + encode(page);
    return t;
}

std::vector<std::pair<std::string, std::string>> admin_headers(ReportFormat format, const std::string& key) {
    if (format == ReportFormat::OpenAi) return {{"Authorization", "Bearer " + key}};
    return {{"x-api-key", key}, {"anthropic-version", "2023-06-01"}};
}

Result<UsagePage> parse_usage_page(ReportFormat format, std::string_view body) {
    Json doc = Json::parse(body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("data") || !doc["data"].is_array()) return unreadable();
    UsagePage page;
    if (doc.contains("has_more")) {
        if (!doc["has_more"].is_boolean()) return unreadable();
        page.has_more = doc["has_more"].get<bool>();
    }
    if (doc.contains("next_page") && !doc["next_page"].is_null()) {
        if (!doc["next_page"].is_string()) return unreadable();
        page.next_page = doc["next_page"].get<std::string>();
    }
    if (page.has_more && page.next_page.empty()) return unreadable();
    for (const Json& bucket : doc["data"]) {
        if (!bucket.is_object() || !bucket.contains("results") || !bucket["results"].is_array()) return unreadable();
        std::optional<std::int64_t> start, end;
        if (format == ReportFormat::OpenAi) {
            start = unix_seconds_ms(bucket.value("start_time", Json()));
            end = unix_seconds_ms(bucket.value("end_time", Json()));
        } else {
            start = parse_rfc3339(bucket.value("starting_at", Json()));
            end = parse_rfc3339(bucket.value("ending_at", Json()));
        }
        if (!start || !end || *end <= *start) return unreadable();
        for (const Json& r : bucket["results"]) {
            if (!r.is_object()) return unreadable();
            UsageBucket u;
            u.start_ms = *start;
            u.end_ms = *end;
            u.model = r.contains("model") && r["model"].is_string() ? r["model"].get<std::string>() : "";
            if (format == ReportFormat::OpenAi) {
                auto in = count(r, "input_tokens"), out = count(r, "output_tokens"),
                     cached = count(r, "input_cached_tokens"), n = count(r, "num_model_requests");
                if (!in || !out || !cached || !n || *cached > *in) return unreadable();
                u.input_tokens = *in;
                u.output_tokens = *out;
                u.cached_tokens = *cached;
                u.requests = *n;
            } else {
                const Json creation = r.value("cache_creation", Json::object());
                auto uncached = count(r, "uncached_input_tokens"), read = count(r, "cache_read_input_tokens"),
                     out = count(r, "output_tokens"), w5 = count(creation, "ephemeral_5m_input_tokens"),
                     w1 = count(creation, "ephemeral_1h_input_tokens");
                if (!uncached || !read || !out || !w5 || !w1) return unreadable();
                u.input_tokens = *uncached + *read + *w5 + *w1;
                u.output_tokens = *out;
                u.cached_tokens = *read;
                u.cache_write_5m = *w5;
                u.cache_write_1h = *w1;
            }
            page.buckets.push_back(std::move(u));
        }
    }
    return page;
}

}  // namespace vexa::service
