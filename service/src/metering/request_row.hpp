// One proxied request as the service records it, and the sums over a time
// window that enforcement reads. Costs are kept as whole micro-dollars so
// sums are exact; a null cost means the price or a token count was unknown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {

struct RequestRow {
    AppMode mode = AppMode::Live;
    std::int64_t ts_ms = 0;                 // when the request arrived
    std::string provider;
    std::string model;                      // as the request (or else the answer) named it
    std::string model_key;                  // catalog id, else the normalised label
    std::string project;                    // '' when none
    std::string endpoint;                   // chat, responses, messages, embeddings, generate, other
    std::optional<std::int64_t> input_tokens;
    std::optional<std::int64_t> output_tokens;
    std::optional<std::int64_t> cached_tokens;
    std::int64_t latency_ms = 0;
    int status = 0;                         // upstream HTTP status, 0 when none came
    std::optional<std::int64_t> cost_micros;
    std::string capture_method = "proxy_request";
    bool streamed = false;
};

Result<void> insert_request_row(Tx& tx, const RequestRow& row);

// Which rows a sum covers; an empty member matches every value.
struct ScopeFilter {
    std::string provider;
    std::string model_key;
    std::string project;
};

struct WindowSums {
    std::int64_t requests = 0;
    std::int64_t cost_micros = 0;       // known costs only
    std::int64_t tokens = 0;            // known input + output
};

Result<WindowSums> window_sums(Tx& tx, AppMode mode, std::int64_t since_ms, const ScopeFilter& scope);

std::int64_t wall_ms();

}  // namespace vexa::service
