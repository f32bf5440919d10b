// The organisation usage reports of the providers with an admin API, read
// as their wire formats give them: daily buckets, one result per model,
// paged with has_more / next_page.
//
//   OpenAI     GET /v1/organization/usage/completions?start_time=<unix s>&bucket_width=1d
//              &group_by=model&limit=31[&page=<cursor>]     Authorization: Bearer <admin key>
//   Anthropic  GET /v1/organizations/usage_report/messages?starting_at=<RFC 3339>&bucket_width=1d
//              &group_by[]=model&limit=31[&page=<cursor>]   x-api-key: <admin key>, anthropic-version
//
// Pure functions: the collector does the transport.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace vexa::service {

enum class ReportFormat { OpenAi, Anthropic };

// Which report a provider's collector reads; nothing for providers without one.
std::optional<ReportFormat> report_format_of(std::string_view provider);

// One model's usage in one bucket.
struct UsageBucket {
    std::string model;
    std::int64_t start_ms = 0;
    std::int64_t end_ms = 0;
    std::optional<std::int64_t> requests;  // Anthropic's report counts none
    std::int64_t input_tokens = 0;         // every input token, cached and cache writes included
    std::int64_t output_tokens = 0;
    std::int64_t cached_tokens = 0;  // read from a cache
    std::int64_t cache_write_5m = 0;
    std::int64_t cache_write_1h = 0;
};

struct UsagePage {
    std::vector<UsageBucket> buckets;
    bool has_more = false;
    std::string next_page;
};

// The request target (path and query) of one page from start_s on.
std::string usage_report_target(ReportFormat format, std::int64_t start_s, int limit, const std::string& page);
// The provider's authentication headers for an admin key.
std::vector<std::pair<std::string, std::string>> admin_headers(ReportFormat format, const std::string& key);

// A page's body; a body that is not the report's shape is an error with a fixed message.
Result<UsagePage> parse_usage_page(ReportFormat format, std::string_view body);

}  // namespace vexa::service
