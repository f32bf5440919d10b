// One proxied request as the service records it, and the sums over a time
// window that enforcement reads. Costs are kept as whole micro-dollars so
// sums are exact; a null cost means the price or a token count was unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

// How a forwarded request ended. Anything but Complete is a failure, even
// under a 200 status: the caller did not get the provider's whole answer.
enum class RequestOutcome {
    Complete,       // the whole answer passed
    UpstreamCut,    // the provider's answer stopped before its end, or never came
    UpstreamError,  // the provider reported an error inside its answer (a mid-stream error event)
    ClientAbort,    // the caller went away before the answer ended
    // The process ended while the call was in flight: the row holds what
    // the call was reserved at, since what the provider billed is unknown.
    Unsettled,
};

// "complete", "upstream_cut", "upstream_error", "client_abort", "unsettled".
const char* request_outcome_word(RequestOutcome outcome);

struct RequestRow {
    AppMode mode = AppMode::Live;
    std::int64_t ts_ms = 0;  // when the request arrived
    std::string provider;
    std::string model;      // as the request (or else the answer) named it
    std::string model_key;  // catalog id, else the normalised label
    std::string project;    // '' when none
    std::string endpoint;   // chat, responses, messages, embeddings, generate, other
    std::optional<std::int64_t> input_tokens;
    std::optional<std::int64_t> output_tokens;
    std::optional<std::int64_t> cached_tokens;
    std::int64_t latency_ms = 0;
    int status = 0;  // upstream HTTP status, 0 when none came
    std::optional<std::int64_t> cost_micros;
    std::string capture_method = "proxy_request";
    bool streamed = false;
    // Usage and cost of an incomplete request come from what was reported
    // before it ended, so they may fall short of what the provider bills.
    RequestOutcome outcome = RequestOutcome::Complete;
    // The call's reservation row, removed as this row is stored.
    std::optional<std::int64_t> reservation_id;
};

// Stores the row, and drops its reservation row in the same transaction.
Result<void> insert_request_row(Tx& tx, const RequestRow& row);

// Writes the reservation row of an admitted call about to be forwarded
// (ts_ms, provider, model, model key, project, endpoint, streaming and
// capture method of `row`, cost as reserved); its id.
Result<std::int64_t> insert_reservation_row(Tx& tx, const RequestRow& row, std::optional<std::int64_t> cost_micros);

// Turns every reservation row left by a process that ended with its call
// in flight into a request row at its reservation, outcome Unsettled; how many.
Result<std::int64_t> settle_abandoned_reservations(Tx& tx);

// Which rows a sum covers; an empty member matches every value.
struct ScopeFilter {
    std::string provider;
    std::string model_key;
    std::string project;
};

struct WindowSums {
    std::int64_t requests = 0;
    std::int64_t cost_micros = 0;  // known costs only
    std::int64_t tokens = 0;       // known input + output
};

Result<WindowSums> window_sums(Tx& tx, AppMode mode, std::int64_t since_ms, const ScopeFilter& scope);
// The same over [since_ms, until_ms).
Result<WindowSums> window_sums_between(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                       const ScopeFilter& scope);

// The rows of a window one by one, oldest first: when each arrived and its
// known input + output tokens.
struct WindowEntry {
    std::int64_t ts_ms = 0;
    std::int64_t tokens = 0;
};
Result<std::vector<WindowEntry>> window_entries(Tx& tx, AppMode mode, std::int64_t since_ms, const ScopeFilter& scope);

}  // namespace vexa::service
