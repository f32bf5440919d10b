/*
 * Settles a forwarded call once. finish() is reached from ForwardedBody::finished() or, failing
 * that, from the destructor, and the recorded flag stops a second run. It derives the outcome,
 * lets fill_usage() complete tokens, model and cost, then gives the row and the hold to
 * AdmissionControl::record(). The feed line is built from that same row afterwards, so it shows
 * the figures that were stored or held.
 */
#include "metering/proxy_exchange.hpp"

#include <cstdio>
#include <string>

#include "core/log.hpp"
#include "metering/metering_runtime.hpp"

namespace vexa::service {

namespace {

std::string thousands(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        // Digits are walked from the right, so a comma goes in before every fourth one. The count
        // restarts at 1 because the digit pushed next already belongs to the new group: 1234567 is
        // built as 765,432,1 and reversed to 1,234,567.
        if (count++ == 3) {
            out.push_back(',');
            count = 1;
        }
        out.push_back(*it);
    }
    return {out.rbegin(), out.rend()};
}

const char* outcome_text(RequestOutcome o) {
    switch (o) {
        case RequestOutcome::UpstreamCut: return "cut off by the upstream";
        case RequestOutcome::UpstreamError: return "error event from the upstream";
        case RequestOutcome::ClientAbort: return "abandoned by the client";
        case RequestOutcome::Unsettled: return "unsettled";
        case RequestOutcome::Complete: break;
    }
    return "complete";
}

// The terminal feed's line for a stored (or held) row.
std::string feed_text(const RequestRow& row) {
    const bool complete = row.outcome == RequestOutcome::Complete;
    std::string msg = row.provider + " / " + row.model + " · " + std::to_string(row.status);
    if (!complete) msg += std::string(" · ") + outcome_text(row.outcome);
    // A known zero still prints, as "0 tokens"; the part is left out when either count is unknown.
    if (row.input_tokens && row.output_tokens)
        msg += " · " + thousands(*row.input_tokens + *row.output_tokens) + " tokens";
    if (row.cost_micros) {
        char buf[32];
        // Micros to dollars at four decimals: 12345 prints as $0.0123, and 40 as $0.0000.
        std::snprintf(buf, sizeof buf, " · $%.4f", static_cast<double>(*row.cost_micros) / 1e6);
        msg += buf;
        if (!complete) msg += " (partial)";
    }
    msg += " · " + std::to_string(row.latency_ms) + " ms";
    return msg;
}

}  // namespace

void ProxyExchange::fill_usage() {
    if (!reader || row.status >= 400) {
        // Nothing reached the provider, or it refused: such calls are not
        // billed, so their cost is a known zero unless usage says more.
        row.input_tokens = row.output_tokens = row.cached_tokens = 0;
    }
    if (reader) {
        reader->finish();
        const TokenUsage& u = reader->usage();
        // A 429 without usage keeps the zeros set above, while a 200 without usage gets unknown
        // counts, so it is not priced as free.
        if (u.input || u.output || row.status < 400) {
            row.input_tokens = u.input;
            row.output_tokens = u.output;
            row.cached_tokens = u.input ? std::optional<std::int64_t>(u.cached.value_or(0)) : std::nullopt;
        }
        // Must come before the price lookup, so a call whose request named no model is priced by
        // the one the answer names.
        if (row.model.empty() && reader->model()) {
            row.model = *reader->model();
            row.model_key = rt->prices.model_key(row.provider, row.model);
        }
    }
    const CatalogModelRef* ref = rt->prices.lookup(row.provider, row.model);
    if (ref && ref->price && row.input_tokens && row.output_tokens) {
        CacheWrites writes;
        // Cache writes count only when the row's input is the reader's own figure; a zero filled
        // in above does not equal an absent one.
        if (reader && row.input_tokens == reader->usage().input) writes = cache_writes_of(reader->usage());
        row.cost_micros =
            cost_micros(*ref->price, *row.input_tokens, *row.output_tokens, row.cached_tokens.value_or(0), writes);
    }
    if (row.model.empty()) row.model = "unknown";
    if (row.model_key.empty()) row.model_key = "unknown";
}

void ProxyExchange::finish(bool sent) {
    if (recorded) return;
    // Set before the work, so the destructor's later finish() changes nothing.
    recorded = true;
    row.latency_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    row.outcome = outcome(sent);
    fill_usage();
    auto stored = rt->admission.record(std::move(admission), row);
    const bool complete = row.outcome == RequestOutcome::Complete;
    const std::string msg = feed_text(row);
    Json meta = {{"provider", row.provider},
                 {"model", row.model},
                 {"status", row.status},
                 {"endpoint", row.endpoint},
                 {"project", row.project.empty() ? Json(nullptr) : Json(row.project)},
                 {"capture_method", row.capture_method},
                 {"outcome", request_outcome_word(row.outcome)}};
    if (!stored) {
        log_line("request row could not be stored: " + stored.error().message);
        rt->feed.publish(AppMode::Live, "ERROR", "metering",
                         "A proxied request could not be recorded yet; Vexa holds it until the local store takes "
                         "writes again: " +
                             msg,
                         meta, "service");
        return;
    }
    // A 200 that was cut off midway warns too, not just error statuses.
    rt->feed.publish(AppMode::Live, row.status >= 400 || row.status == 0 || !complete ? "WARN" : "INFO", "api_call",
                     "Proxied API call: " + msg, std::move(meta), "api_proxy");
}

RequestOutcome ProxyExchange::outcome(bool sent) const {
    if (!call) return RequestOutcome::UpstreamCut;  // no answer came
    if (!end) {
        // The body was never pumped: an empty body that went out whole,
        // or a client gone before its head could be written.
        return sent ? RequestOutcome::Complete : RequestOutcome::ClientAbort;
    }
    switch (*end) {
        case UpstreamCall::End::UpstreamCut: return RequestOutcome::UpstreamCut;
        case UpstreamCall::End::ClientGone: return RequestOutcome::ClientAbort;
        case UpstreamCall::End::Complete: break;
    }
    // Checked after a whole transfer: a stream can end properly under status 200 and still have
    // carried an error event, which outranks whether the client got it all.
    if (reader && reader->error_event()) return RequestOutcome::UpstreamError;
    return sent ? RequestOutcome::Complete : RequestOutcome::ClientAbort;
}

}  // namespace vexa::service
