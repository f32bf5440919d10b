// One forwarded request from its admission to its stored row: the row as it
// fills in, the admission's hold, the upstream call and the reader of its
// usage. finish() settles it once, when the answer has gone out (or the call
// failed before one came): it prices what the provider reported, stores the
// row through admission control and tells the terminal feed.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "metering/admission.hpp"
#include "metering/request_row.hpp"
#include "proxy/upstream_call.hpp"
#include "proxy/usage_reader.hpp"

namespace vexa::service {

struct MeteringRuntime;

struct ProxyExchange {
    using Clock = std::chrono::steady_clock;

    explicit ProxyExchange(std::shared_ptr<MeteringRuntime> runtime) : rt(std::move(runtime)), started(Clock::now()) {}
    ~ProxyExchange() { finish(); }
    ProxyExchange(const ProxyExchange&) = delete;
    ProxyExchange& operator=(const ProxyExchange&) = delete;

    // sent: whether the server got the whole answer out to the client.
    void finish(bool sent = false);

    std::shared_ptr<MeteringRuntime> rt;  // kept alive while the answer is out
    RequestRow row;
    std::unique_ptr<Admission> admission;
    std::unique_ptr<UpstreamCall> call;
    Clock::time_point started;
    std::optional<UsageReader> reader;
    bool recorded = false;                 // set for a request refused before dispatch: no row
    std::optional<UpstreamCall::End> end;  // how the body transfer ended, once it ran

private:
    RequestOutcome outcome(bool sent) const;
    void fill_usage();
};

}  // namespace vexa::service
