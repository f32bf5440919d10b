// Stores what an organisation report counted beyond what Vexa already
// holds. For each provider, model and bucket the stored amount only grows
// to (report - proxied request rows of that bucket), so a second sync of
// the same report adds nothing and proxied traffic is never counted twice.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "collectors/usage_report.hpp"
#include "pricing/price_table.hpp"
#include "storage/database.hpp"

namespace vexa::service {

struct SyncDelta {
    std::int64_t rows_added = 0;
    std::int64_t requests_added = 0;
    std::int64_t cost_added_micros = 0;
};

Result<SyncDelta> store_polled_usage(Tx& tx, const PriceTable& prices, const std::string& provider,
                                     const std::vector<UsageBucket>& buckets, std::int64_t now_ms);

struct PolledSummary {
    std::int64_t rows = 0;
    std::int64_t last_stored_ms = 0;  // 0: none
    std::int64_t known_cost_micros = 0;
    std::int64_t unknown_cost_rows = 0;  // rows no price was known for
};
// Every provider's summary of its live polled rows, read at once; a provider
// with none is absent.
Result<std::map<std::string, PolledSummary>> polled_summaries(Tx& tx);

}  // namespace vexa::service
