// Usage the admin polling collectors read from the providers' organisation
// reports (the polled_usage table) counts in the statistics, the daily
// spending and the live budget sums as rows of capture method
// "polling_admin", added in when the sums are read:
// - A report bucket [bucket_start_ms, bucket_end_ms) counts in a window only
//   when the window holds the whole bucket, so the minute and five-minute
//   windows (RPM, TPM) and rolling windows never take a whole day's report
//   at once. The local-day and local-hour series place a bucket at the
//   local date or hour of its start.
// - Its requests (unknown: none counted), tokens and cost add to its
//   provider and model. An unknown cost makes the bucket's requests
//   unknown-cost rows, so the sum reads partial.
// - Polled rows carry no latency and no errors: latency and error-rate
//   averages stay over the other rows (GroupSums::timed_requests).
// - Polled rows have no project, so a project scope never counts them; the
//   demo modes hold none.
// The collector stores only what a report counted beyond the proxied rows
// of the same bucket, so nothing here is counted twice.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/app_mode.hpp"
#include "stats/row_sums.hpp"
#include "storage/database.hpp"

namespace vexa::service {

inline constexpr const char* kPolledCaptureMethod = "polling_admin";

struct PolledRow {
    std::string provider, model, model_key;
    std::int64_t start_ms = 0, end_ms = 0;
    std::optional<std::int64_t> requests, cost_micros;
    std::int64_t input_tokens = 0, output_tokens = 0, cached_tokens = 0;
    std::string local_bucket;  // the local hour or day of the start, when asked for
};

// Which buckets a read takes: those wholly inside [since_ms, until_ms), or
// (for the local series) those starting in it.
enum class PolledSpan { Whole, Starting };

// The polled buckets of a mode, oldest first; none for the demo modes. With
// a bucket format (strftime), each start's local bucket text is read too.
Result<std::vector<PolledRow>> polled_rows(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                           PolledSpan span, const char* bucket_format = nullptr);

// One bucket as a provider and model group's share (name fields left empty).
GroupSums polled_sums(const PolledRow& r);

// The requests of every polled bucket of a mode per provider (unknown
// counts: none); none for the demo modes.
Result<std::map<std::string, std::int64_t>> polled_requests_by_provider(Tx& tx, AppMode mode);

// The earliest bucket start at or after since_ms (0: none), for answers that
// change when a window's start passes it.
Result<std::int64_t> first_polled_start(Tx& tx, AppMode mode, std::int64_t since_ms);

}  // namespace vexa::service
