// The assistant's live cloud answers are request rows like proxied calls
// (capture method "assistant_cloud"), and the statistics and limit sums
// count them only while the mode's setting
// assistant_include_in_monitored_stats is on. The setting applies when sums
// are read, so switching it counts or leaves out every such row, earlier
// ones included. The summary rows hold every row, so a sum read from them
// takes the assistant's rows back out; those are few, found through the
// capture index of each assistant provider.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

inline constexpr const char* kAssistantCaptureMethod = "assistant_cloud";

// Whether a request row of this provider and capture method is one of the
// assistant's (the providers it calls).
bool is_assistant_row(std::string_view provider, std::string_view capture_method);

// From a mode's stored settings (over the defaults).
bool assistant_rows_left_out(const nlohmann::json& settings);
// The same, read from the store; demo modes hold no such rows.
Result<bool> assistant_rows_left_out(Tx& tx, AppMode mode);

// How many of the mode's request rows are the assistant's, per provider.
Result<std::map<std::string, std::int64_t>> assistant_row_counts(Tx& tx, AppMode mode);

struct AssistantRow {
    std::int64_t ts_ms = 0;
    std::string provider, model, model_key, project;
    std::optional<std::int64_t> cost_micros, input_tokens, output_tokens, cached_tokens;
    std::int64_t latency_ms = 0;
    bool failed = false;       // status 0 or >= 400, or an end but complete
    std::string local_bucket;  // the local hour or day, when asked for
};

// The assistant's rows of [since_ms, until_ms), oldest first. With a bucket
// format (strftime), each row's local bucket text is read too.
Result<std::vector<AssistantRow>> assistant_rows(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                                 const char* bucket_format = nullptr);

}  // namespace vexa::service
