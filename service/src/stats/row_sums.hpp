// Sums of request rows computed in SQL, grouped by provider (and model),
// over a time range. Unknown costs and token counts are counted, never
// added as zero: a group whose every cost is unknown has no cost at all.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

struct GroupSums {
    std::string provider;
    std::string model;  // empty for provider groups
    std::int64_t requests = 0;
    std::optional<std::int64_t> cost_micros;  // sum of the known costs; none when no cost is known
    std::int64_t unknown_cost_rows = 0;
    std::int64_t tokens = 0;  // known input + output
    std::int64_t unknown_token_rows = 0;
    std::int64_t input_tokens = 0, output_tokens = 0, cached_tokens = 0;
    std::int64_t last_ts_ms = 0;
    std::int64_t error_rows = 0;  // upstream status 0 or >= 400
    std::int64_t latency_sum_ms = 0;
    std::int64_t polled_requests = 0;  // of `requests`, read from organisation reports (stats/polled_rows.hpp)

    std::int64_t known_cost_rows() const { return requests - unknown_cost_rows; }
    // The requests that carry an upstream time and status: the divisor of
    // latency and error-rate averages.
    std::int64_t timed_requests() const { return requests - polled_requests; }
    void add(const GroupSums& other);
};

enum class Grouping { Provider, ProviderModel };

// The sums of whole ranges of summary rows, kept from one answer to the
// next while the request rows stay unchanged (the stamp of their store
// area): the pages poll the same closed days and hours over and over, and
// only a window's edges move. Used inside the store's transactions, which
// run one at a time.
class SummaryMemo {
public:
    // Forgets every range when the request rows may have changed since.
    Result<void> refresh(Tx& tx);
    // Per provider and model; null when the range is not kept.
    const std::vector<GroupSums>* find(AppMode mode, std::int64_t span, std::int64_t from, std::int64_t to) const;
    void keep(AppMode mode, std::int64_t span, std::int64_t from, std::int64_t to, std::vector<GroupSums> sums);

private:
    struct Range {
        AppMode mode;
        std::int64_t span, from, to;
        auto operator<=>(const Range&) const = default;
    };
    StoreStamp stamp_;
    std::map<Range, std::vector<GroupSums>> ranges_;
};

// Sums over [since_ms, until_ms): whole days, hours and five minutes come
// from the summary rows, the partial five minutes at the edges from the
// request rows.
Result<std::vector<GroupSums>> group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                          Grouping grouping);
struct PolledRow;
struct AssistantRow;

// The windows of one answer, each summed once per provider and model; the
// provider grouping is folded from those. With `kept`, whole summary ranges
// come from there when it holds them (and are kept there otherwise). The
// polled buckets and the assistant's rows are read once, from the earliest
// window start asked for on, and each window takes its own from them.
class WindowMemo {
public:
    WindowMemo(Tx& tx, AppMode mode, SummaryMemo* kept = nullptr);
    ~WindowMemo();
    WindowMemo(const WindowMemo&) = delete;
    WindowMemo& operator=(const WindowMemo&) = delete;
    Result<std::vector<GroupSums>> sums(std::int64_t since_ms, std::int64_t until_ms, Grouping grouping);

private:
    Result<void> read_from(std::int64_t since_ms);

    Tx& tx_;
    AppMode mode_;
    SummaryMemo* kept_;
    std::optional<std::pair<std::int64_t, std::int64_t>> stored_;  // the stored rows' first and one past last time
    bool assistant_left_out_ = false;                              // read with stored_
    std::optional<std::int64_t> read_from_;  // the polled buckets and assistant rows from then on are held
    std::vector<PolledRow> polled_;          // starting at or after read_from_, oldest first
    std::vector<AssistantRow> assistant_;    // at or after read_from_, oldest first; only while left out
    std::map<std::pair<std::int64_t, std::int64_t>, std::vector<GroupSums>> by_model_;
};

// The same sums read from the request rows alone (the reference the summary
// rows must agree with).
Result<std::vector<GroupSums>> raw_group_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                              Grouping grouping);

// Sums per local-time bucket and provider over [since_ms, until_ms): requests,
// costs (with unknown rows) and tokens. Keyed by the bucket's text, then the
// provider, in that order.
enum class LocalBucket { Hour, Day };  // "YYYY-MM-DD HH:00:00", "YYYY-MM-DD"
using BucketSums = std::map<std::pair<std::string, std::string>, GroupSums>;
// What the sums took besides the request rows, for an answer that splits
// them further: each bucket and provider's polled share, and whether the
// assistant's rows were left out.
struct BucketExtras {
    BucketSums polled;
    bool assistant_left_out = false;
};
Result<BucketSums> local_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                     LocalBucket bucket, BucketExtras* extras = nullptr);
Result<BucketSums> raw_local_bucket_sums(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                         LocalBucket bucket);

GroupSums total_of(const std::vector<GroupSums>& groups);

// Dollars from micro-dollars, rounded to 6 decimals; null when unknown.
nlohmann::json dollars_json(const std::optional<std::int64_t>& micros);
std::string iso_utc_ms(std::int64_t ms);

}  // namespace vexa::service
