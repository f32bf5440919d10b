#include "metering/proxy_forward.hpp"

#include "clock/clock.hpp"
#include "core/log.hpp"
#include "metering/metering_runtime.hpp"
#include "metering/proxy_exchange.hpp"
#include "outbound/own_listener.hpp"
#include "proxy/provider_errors.hpp"
#include "proxy/proxy_input.hpp"
#include "security/request_guard.hpp"
#include "storage/provider_keys.hpp"
#include "support/ascii.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

// One request on its way through the conductor: what has been read of it
// so far and the answer being built (headers set early, by the flight
// rules, stay on a later refusal).
struct Forwarding {
    Forwarding(const std::shared_ptr<MeteringRuntime>& r, const std::string& p, const ProxyRequest& q)
        : rt(*r), runtime(r), provider(p), req(q) {}

    MeteringRuntime& rt;
    const std::shared_ptr<MeteringRuntime>& runtime;
    const std::string& provider;
    const ProxyRequest& req;
    ProxyAnswer answer;
    std::string own_key;
    UpstreamTarget destination;
    BodyFacts facts;
    std::string model;
    ModelEvidence evidence = ModelEvidence::Named;
    bool model_from_path = false;
    std::string project;
    std::shared_ptr<ProxyExchange> ex;
    std::optional<std::int64_t> reserved_cost;  // of the model that will run
    std::optional<std::string> rerouted_body;
    std::string reroute_source;  // set once a reroute is dispatched
    HeaderList forwarded;        // the caller's headers that go upstream, checked once
};

// Provider SDKs retry a 429 or 5xx on their own unless told otherwise:
// x-should-retry stops them where waiting cannot help, Retry-After tells
// them when a rate window has room again.
void refuse(ProxyAnswer& answer, const std::string& provider, RefusalKind kind, const std::string& message,
            const RetryAdvice& retry = {}) {
    answer.status = refusal_status(kind);
    if (retry.after_seconds) answer.headers.emplace_back("Retry-After", std::to_string(*retry.after_seconds));
    else if (retry.never) answer.headers.emplace_back("x-should-retry", "false");
    answer.content_type = "application/json";
    answer.body = provider_error_body(provider, kind, message).dump();
}

bool refused(Forwarding& f, RefusalKind kind, const std::string& message, const RetryAdvice& retry = {}) {
    refuse(f.answer, f.provider, kind, message, retry);
    return false;
}

// Who calls and where the call goes; false once refused.
bool read_caller(Forwarding& f, const std::string& base_path) {
    const ProxyRequest& req = f.req;
    // Before anything is counted or forwarded: a page's request would
    // otherwise spend the user's limits (or key) without the user knowing.
    if (request_is_from_foreign_page(header_value(req.headers, "Origin"), header_value(req.headers, "Sec-Fetch-Site"),
                                     header_value(req.headers, "Sec-Fetch-Mode")))
        return refused(f, RefusalKind::Blocked, "Vexa refuses proxied requests made by web pages.");
    f.own_key = caller_key(req.headers, req.key_param, f.provider);
    if (f.own_key.empty() && req.caller != ProxyCaller::HoldsLocalToken)
        return refused(f, RefusalKind::Unauthenticated,
                       "Send your " + f.provider + " API key with the request; Vexa forwards it unchanged.");
    auto upstream = f.rt.upstream_urls.find(f.provider);
    if (upstream == f.rt.upstream_urls.end())
        return refused(f, RefusalKind::BadGateway, "Vexa has no upstream address configured for " + f.provider + ".");
    // The route matched the decoded path; the upstream URL is built from
    // that same path, checked, never from the raw target's bytes.
    auto destination = f.rt.upstream_targets.resolve(f.provider, upstream->second, req.target, base_path);
    if (!destination)
        return refused(
            f, destination.error().kind == ErrorKind::InvalidInput ? RefusalKind::BadRequest : RefusalKind::BadGateway,
            destination.error().message);
    f.destination = std::move(*destination);
    for (const auto& [name, value] : req.headers) {
        if (dropped_request_header(name)) continue;
        if (!header_is_clean(name, value))
            return refused(f, RefusalKind::BadRequest, "Vexa refuses a request header with control characters.");
        f.forwarded.emplace_back(name, value);
    }
    return true;
}

// What the body and path say of the model; false once refused.
bool read_body(Forwarding& f) {
    const ProxyRequest& req = f.req;
    const std::string& path_only = f.destination.path;
    auto facts = read_body_facts(req.body, body_kind(req.method, header_value(req.headers, "Content-Type")));
    if (!facts) return refused(f, RefusalKind::BadRequest, facts.error().message);
    f.facts = std::move(*facts);
    f.model = f.facts.model;
    f.evidence = f.facts.model_unreadable ? ModelEvidence::Unreadable : ModelEvidence::Named;
    if (f.provider == "google") {
        // Google runs the model its path names, whatever the body says.
        if (std::string in_path = model_in_path(path_only); !in_path.empty()) {
            f.model = std::move(in_path);
            f.evidence = ModelEvidence::Named;
            f.model_from_path = true;
        }
    }
    if (f.model.empty() && f.evidence == ModelEvidence::Named && endpoint_takes_model(req.method, path_only))
        f.evidence = ModelEvidence::Missing;
    return true;
}

// The row's project is set once the caller's key has been looked up.
void open_exchange(Forwarding& f) {
    f.ex = std::make_shared<ProxyExchange>(f.runtime);
    RequestRow& row = f.ex->row;
    row.ts_ms = f.rt.ctx.clock.wall_ms();
    row.provider = f.provider;
    row.model = f.model;
    row.model_key = f.model.empty() ? std::string() : f.rt.prices.model_key(f.provider, f.model);
    row.endpoint = endpoint_kind(f.destination.path);
    row.streamed = f.facts.streamed || f.destination.path.find("streamGenerateContent") != std::string::npos;
}

RequestEstimate estimate_for(const Forwarding& f, const std::string& model) {
    return estimate_request(f.req.body.size(), f.facts,
                            f.ex->row.endpoint == "embeddings" ? OutputKind::None : OutputKind::Generates,
                            f.rt.prices.lookup(f.provider, model));
}

void note_observed(Forwarding& f, const AdmissionTarget& target, const AdmissionControl::Decision& decision) {
    f.rt.flight.observed(f.rt.ctx.clock.wall_ms());
    f.answer.headers.emplace_back("X-Vexa-Flight-Rule", "observe");
    f.answer.headers.emplace_back("X-Vexa-Would-Block", decision.message);
    f.rt.feed.publish(AppMode::Live, "WARN", "flight_rules",
                      "Observed " + f.provider + " / " + target.model + ": " + decision.message,
                      {{"provider", f.provider}, {"model", target.model}, {"action", "observe"}}, "api_proxy");
}

// The flight rules asked for the provider's fallback model: the body is
// rewritten to name it when its fallback is admitted; otherwise the refusal
// stands as standard enforcement.
void try_reroute(Forwarding& f, const AdmissionTarget& target, AdmissionControl::Decision& decision) {
    const std::string fallback = decision.reroute_model;  // a copy: the decision is replaced below
    std::string status;
    // Only a model the body names at its top level can be rewritten; a
    // path that names the model (Google's) would run the old one anyway.
    std::optional<ByteSpan> span;
    if (!f.model_from_path &&
        body_kind(f.req.method, header_value(f.req.headers, "Content-Type")) == BodyRead::JsonText)
        span = top_level_model_span(f.req.body);
    AdmissionControl::Decision second;
    if (fallback.empty()) status = "fallback_unavailable";
    else if (!span) status = "incompatible_route";
    else {
        AdmissionTarget next = target;
        next.model = fallback;
        next.model_key = f.rt.prices.model_key(f.provider, fallback);
        RequestEstimate next_estimate = estimate_for(f, fallback);
        second = f.rt.admission.admit(next, next_estimate, AdmissionControl::Rules::Plain);
        if (second.block == BlockKind::None) f.reserved_cost = next_estimate.cost_micros;
        if (second.block != BlockKind::None) status = "fallback_blocked";
    }
    HeaderList& headers = f.answer.headers;
    headers.emplace_back("X-Vexa-Flight-Rule", "reroute");
    headers.emplace_back("X-Vexa-Reroute-Source-Model", target.model);
    if (!fallback.empty()) headers.emplace_back("X-Vexa-Reroute-Target-Model", fallback);
    if (!status.empty()) {
        headers.emplace_back("X-Vexa-Reroute-Status", status);
        f.rt.flight.reroute(status, f.rt.ctx.clock.wall_ms());
        f.rt.feed.publish(AppMode::Live, "WARN", "flight_rules",
                          "Reroute of " + f.provider + " / " + target.model + " not made (" + status +
                              "); standard enforcement applied.",
                          {{"provider", f.provider},
                           {"source_model", target.model},
                           {"target_model", fallback.empty() ? Json(nullptr) : Json(fallback)},
                           {"action", "reroute"},
                           {"status", status}},
                          "api_proxy");
        return;
    }
    f.rerouted_body = with_model(f.req.body, *span, fallback);
    f.reroute_source = target.model;
    decision = std::move(second);
    f.ex->row.model = fallback;
    f.ex->row.model_key = f.rt.prices.model_key(f.provider, fallback);
}

AdmissionTarget admission_target(const Forwarding& f) {
    const RequestRow& row = f.ex->row;
    return {f.provider, f.model.empty() ? "unknown" : f.model, row.model_key.empty() ? "unknown" : row.model_key,
            f.project, f.evidence};
}

// The project the call counts for (the caller's key's, else the one its
// header names) and the first admission decision, read in one transaction
// of the store: a call reads the store once before its reservation, not
// once for each. False once refused (no row is stored for such a request).
bool read_project_and_admission(Forwarding& f, AdmissionControl::Decision& decision) {
    bool keys_read = f.own_key.empty();
    auto read = f.rt.ctx.db.read([&](Tx& tx) -> Result<AdmissionControl::Decision> {
        if (!keys_read) {
            VEXA_ASSIGN_OR_RETURN(f.project, f.rt.key_projects.project_of(tx, f.rt.ctx.secrets, f.provider, f.own_key));
            keys_read = true;
        }
        // A key stored for a project keeps that project; the header names one
        // only for keys that belong to none.
        if (f.project.empty())
            if (const std::string* named = find_header(f.req.headers, "X-Vexa-Project")) f.project = *named;
        f.ex->row.project = f.project;
        RequestEstimate estimate = estimate_for(f, f.model);
        f.reserved_cost = estimate.cost_micros;
        return f.rt.admission.admit(tx, admission_target(f), estimate);
    });
    if (!read && !keys_read) {
        f.ex->recorded = true;
        return refused(f, RefusalKind::Unavailable, "Vexa could not read its stored keys; the request was blocked.");
    }
    decision = read ? std::move(*read) : AdmissionControl::unreadable();
    return true;
}

// Kill switches, limits and flight rules; false once refused (no row is
// stored for a request refused here).
bool admit(Forwarding& f) {
    AdmissionControl::Decision decision;
    if (!read_project_and_admission(f, decision)) return false;
    const AdmissionTarget target = admission_target(f);
    if (decision.flight == AdmissionControl::Flight::Observed) note_observed(f, target, decision);
    else if (decision.flight == AdmissionControl::Flight::RerouteAsked) try_reroute(f, target, decision);
    if (decision.block != BlockKind::None) {
        f.ex->recorded = true;
        RefusalKind kind = decision.block == BlockKind::Limit              ? RefusalKind::LimitReached
                           : decision.block == BlockKind::StoreUnavailable ? RefusalKind::Unavailable
                           : decision.block == BlockKind::ModelUnknown     ? RefusalKind::BadRequest
                                                                           : RefusalKind::Blocked;
        f.rt.feed.publish(AppMode::Live, "WARN", "proxy_blocked",
                          "Blocked " + f.provider + " / " + target.model + ": " + decision.message,
                          {{"provider", f.provider}, {"model", target.model}, {"action", "block"}}, "api_proxy");
        return refused(f, kind, decision.message, decision.retry);
    }
    f.ex->admission = std::move(decision.admission);
    return true;
}

// The key Vexa stores for the call, for a caller that sent none: the
// project's override, else the live store's usable api key (the enabled
// default, else the oldest enabled one). Disabled and admin credentials
// never go upstream; demo stores never here.
bool add_stored_key(Forwarding& f, UpstreamRequest& up) {
    ServiceContext& ctx = f.rt.ctx;
    auto stored = ctx.db.read([&](Tx& tx) -> Result<std::optional<std::string>> {
        if (!f.project.empty()) {
            VEXA_ASSIGN_OR_RETURN(auto k, load_provider_key(tx, ctx.secrets, AppMode::Live, f.project, f.provider));
            if (k) return k;
        }
        return usable_secret(tx, ctx.secrets, AppMode::Live, f.provider, AuthType::ApiKey);
    });
    if (!stored) {
        f.ex->recorded = true;
        return refused(f, RefusalKind::Unavailable, "Vexa could not read its stored key; the request was blocked.");
    }
    if (!*stored) {
        f.ex->recorded = true;
        return refused(f, RefusalKind::Unauthenticated,
                       "No " + f.provider + " API key is stored in Vexa; send one with the request.");
    }
    if (f.provider == "anthropic") {
        up.headers.emplace_back("x-api-key", **stored);
        if (!find_header(f.req.headers, "anthropic-version"))
            up.headers.emplace_back("anthropic-version", "2023-06-01");
    } else if (f.provider == "google") {
        up.headers.emplace_back("x-goog-api-key", **stored);
    } else {
        up.headers.emplace_back("Authorization", "Bearer " + **stored);
    }
    return true;
}

std::optional<UpstreamRequest> upstream_request(Forwarding& f) {
    UpstreamRequest up;
    up.method = f.req.method;
    up.url = f.destination.url;
    up.body = f.rerouted_body ? std::move(*f.rerouted_body) : std::string(f.req.body);
    up.headers = std::move(f.forwarded);
    // Plain bytes from the provider, so usage can be read as they pass.
    up.headers.emplace_back("Accept-Encoding", "identity");
    if (f.own_key.empty() && !add_stored_key(f, up)) return std::nullopt;
    return up;
}

// A dispatched reroute is executed when the fallback answered 2xx.
void note_reroute_outcome(Forwarding& f, int status) {
    if (f.reroute_source.empty()) return;
    std::string outcome = status >= 200 && status < 300 ? "executed" : "upstream_failed";
    f.answer.headers.emplace_back("X-Vexa-Reroute-Status", outcome);
    f.rt.flight.reroute(outcome, f.rt.ctx.clock.wall_ms());
    f.rt.feed.publish(AppMode::Live, outcome == "executed" ? "INFO" : "WARN", "flight_rules",
                      "Rerouted " + f.provider + " / " + f.reroute_source + " to " + f.ex->row.model + " · " + outcome +
                          " · " + std::to_string(status),
                      {{"provider", f.provider},
                       {"source_model", f.reroute_source},
                       {"target_model", f.ex->row.model},
                       {"action", "reroute"},
                       {"status", outcome},
                       {"upstream_status", status}},
                      "api_proxy");
}

// The upstream's status and head, and its body to stream.
void pass_on_head(Forwarding& f) {
    ProxyExchange& ex = *f.ex;
    ProxyAnswer& answer = f.answer;
    std::string content_type = "application/octet-stream";
    bool cache_rule = false;
    for (const auto& [name, value] : ex.call->headers()) {
        if (equals_ascii_case_insensitive(name, "content-type")) content_type = value;
        if (equals_ascii_case_insensitive(name, "content-length")) answer.length = content_length_value(value);
        if (equals_ascii_case_insensitive(name, "cache-control")) cache_rule = true;
        if (!dropped_answer_header(name)) answer.headers.emplace_back(name, value);
    }
    if (!cache_rule) answer.headers.emplace_back("Cache-Control", "no-store");
    answer.own_cache_rule = true;
    ex.reader.emplace(ascii_lowercase(content_type).find("text/event-stream") != std::string::npos);
    answer.status = ex.row.status;
    answer.content_type = content_type;
    answer.stream = std::make_shared<ForwardedBody>(f.ex);
}

void send_upstream(Forwarding& f, UpstreamRequest up) {
    ProxyExchange& ex = *f.ex;
    // Recorded before the first byte goes upstream: a process killed with
    // the call in flight leaves this row, and the provider may bill the call.
    auto reservation = f.rt.admission.reserve_row(ex.row, f.reserved_cost);
    if (reservation) ex.row.reservation_id = *reservation;
    else log_line("a proxied call's reservation could not be stored: " + reservation.error().message);
    const outbound::OwnListener own{f.rt.ctx.config.bind_host, f.rt.ctx.config.bind_port};
    auto call = UpstreamCall::start(f.rt.upstreams, std::move(up), own);
    Result<void> head = ok();
    if (call) head = (*call)->wait_head();
    else head = fail(call.take_error());
    if (!head) {
        ex.row.status = 0;
        note_reroute_outcome(f, 0);
        // An upstream whose name resolved to this service's own listener is
        // named as such; anything else did not answer.
        refuse(f.answer, f.provider, RefusalKind::BadGateway,
               head.error().kind == ErrorKind::InvalidInput ? head.error().message
                                                            : "Vexa could not reach the " + f.provider + " upstream.");
        return;  // the row (status 0) is stored when the exchange ends
    }
    ex.call = std::move(*call);
    ex.row.status = ex.call->status();
    note_reroute_outcome(f, ex.row.status);
    pass_on_head(f);
}

}  // namespace

bool ForwardedBody::pump(const std::function<bool(std::string_view)>& write, const std::function<void()>& before_wait) {
    ProxyExchange& ex = *exchange_;
    // Called again only when the upstream sent less than it announced.
    if (ex.end) return false;
    ex.end = ex.call->pump(
        [&](std::string_view piece) {
            ex.reader->feed(piece);
            return write(piece);
        },
        before_wait);
    // A transfer that did not end whole must not end the answer cleanly:
    // the server then drops the connection without the final chunk, so the
    // client sees the cut the upstream made.
    return *ex.end == UpstreamCall::End::Complete;
}

void ForwardedBody::finished(bool sent) { exchange_->finish(sent); }

ProxyAnswer forward(const std::shared_ptr<MeteringRuntime>& rt, const ProxyProviderRow& route,
                    const ProxyRequest& request) {
    Forwarding f(rt, route.provider, request);
    if (!read_caller(f, route.base_path) || !read_body(f)) return std::move(f.answer);
    open_exchange(f);
    if (!admit(f)) return std::move(f.answer);
    auto up = upstream_request(f);
    if (!up) return std::move(f.answer);
    send_upstream(f, std::move(*up));
    return std::move(f.answer);
}

ProxyAnswer body_too_large(const std::string& provider, std::size_t most_bytes) {
    ProxyAnswer answer;
    refuse(answer, provider, RefusalKind::TooLarge,
           "The request body is over the " + std::to_string(most_bytes) + " bytes Vexa forwards.");
    return answer;
}

}  // namespace vexa::service
