// The spend of each capture method per local day and provider, for the
// daily spending rows: how much of a day's cost came through the capture
// proxy, admin polling, the assistant's cloud calls or rows of an older,
// unnamed kind. A provider whose rows in the window all share one method
// takes the day sums it already has; only a provider with mixed methods is
// summed from its request rows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "stats/row_sums.hpp"
#include "storage/database.hpp"

namespace vexa::service {

// "proxy_request", "polling_admin", "assistant_cloud", and every other
// stored word as "legacy_unknown".
const char* capture_kind(const std::string& stored_method);

// Per local day ("YYYY-MM-DD") and provider, an object with the four kinds
// above, each the sum of the known costs in dollars (null when every row of
// that kind has an unknown cost, 0 when it has no rows). `days` are the day
// sums of the same window as local_bucket_sums gives them, `extras` what it
// told of them.
Result<std::map<std::pair<std::string, std::string>, nlohmann::json>> capture_spend_by_day(Tx& tx, AppMode mode,
                                                                                           std::int64_t since_ms,
                                                                                           const BucketSums& days,
                                                                                           const BucketExtras& extras);

}  // namespace vexa::service
