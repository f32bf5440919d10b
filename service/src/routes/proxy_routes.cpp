// The capture proxy: every provider of the catalog's proxy-capture table is
// served under its base path (/proxy/openai/v1, /proxy/anthropic, ...). A
// request is checked by admission control, forwarded to the provider's
// configured upstream with the caller's credentials (or, for callers that
// hold the local token, the key stored in Vexa), and its answer is sent back
// as it arrives, byte for byte. One request row is stored per forwarded
// request, and the terminal feed hears of it.
//
// Callers are ordinary provider SDKs, which cannot send the local token, so
// these paths skip the token check; without the token a caller must bring
// its own provider key, and requests a browser makes for a web page are
// refused.
#include <chrono>
#include <cstdio>

#include <httplib.h>

#include "core/http_reply.hpp"
#include "core/log.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "proxy/provider_errors.hpp"
#include "proxy/proxy_input.hpp"
#include "proxy/upstream_call.hpp"
#include "proxy/usage_reader.hpp"
#include "routes/routes.hpp"
#include "security/request_guard.hpp"
#include "storage/provider_keys.hpp"
#include "support/ascii.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

using Clock = std::chrono::steady_clock;

std::string lower(std::string_view s) { return ascii_lowercase(s); }

bool dropped_request_header(const std::string& lname) {
    static const char* const names[] = {
        "host",    "content-length", "connection",          "keep-alive",       "transfer-encoding", "te",
        "trailer", "upgrade",        "proxy-authorization", "proxy-connection", "accept-encoding",   "origin",
        "referer", "cookie",         "remote_addr",         "remote_port",      "local_addr",        "local_port"};
    for (const char* n : names)
        if (lname == n) return true;
    return lname.rfind("x-vexa-", 0) == 0;  // our token and mode never leave the machine
}

bool dropped_answer_header(const std::string& lname) {
    static const char* const names[] = {"content-length", "transfer-encoding", "connection", "keep-alive",
                                        "content-type",   "trailer",           "upgrade"};
    for (const char* n : names)
        if (lname == n) return true;
    return false;
}

std::string endpoint_kind(const std::string& raw_path) {
    // Google's methods are camel case (":streamGenerateContent", ":batchEmbedContents").
    const std::string path = lower(raw_path);
    if (path.find("chat/completions") != std::string::npos) return "chat";
    if (path.find("/responses") != std::string::npos) return "responses";
    if (path.find("/messages") != std::string::npos) return "messages";
    if (path.find("embeddings") != std::string::npos || path.find("embedcontent") != std::string::npos)
        return "embeddings";
    if (path.find("generatecontent") != std::string::npos) return "generate";
    if (path.find("/completions") != std::string::npos) return "completions";
    return "other";
}

// The caller's own provider key, if it sent one.
std::string caller_key(const httplib::Request& req, const std::string& provider) {
    if (req.has_header("Authorization")) {
        std::string v = req.get_header_value("Authorization");
        if (starts_with_ascii_case_insensitive(v, "bearer ")) return v.substr(7);
        return v;
    }
    if (req.has_header("x-api-key")) return req.get_header_value("x-api-key");
    if (req.has_header("x-goog-api-key")) return req.get_header_value("x-goog-api-key");
    if (provider == "google" && req.has_param("key")) return req.get_param_value("key");
    return {};
}

std::string thousands(std::int64_t n) {
    std::string digits = std::to_string(n), out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (count++ == 3) {
            out.push_back(',');
            count = 1;
        }
        out.push_back(*it);
    }
    return {out.rbegin(), out.rend()};
}

// Everything one forwarded request carries from admission to its row.
struct Exchange {
    std::shared_ptr<MeteringRuntime> rt;
    RequestRow row;
    std::unique_ptr<Admission> admission;
    std::unique_ptr<UpstreamCall> call;
    Clock::time_point started;
    std::optional<UsageReader> reader;
    bool recorded = false;
    std::optional<UpstreamCall::End> end;  // how the body transfer ended, once it ran

    // sent: whether the server got the whole answer out to the client.
    void finish(bool sent = false) {
        if (recorded) return;
        recorded = true;
        row.latency_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        row.outcome = outcome(sent);
        if (!reader || row.status >= 400) {
            // Nothing reached the provider, or it refused: such calls are not
            // billed, so their cost is a known zero unless usage says more.
            row.input_tokens = row.output_tokens = row.cached_tokens = 0;
        }
        if (reader) {
            reader->finish();
            const TokenUsage& u = reader->usage();
            if (u.input || u.output || row.status < 400) {
                row.input_tokens = u.input;
                row.output_tokens = u.output;
                row.cached_tokens = u.input ? std::optional<std::int64_t>(u.cached.value_or(0)) : std::nullopt;
            }
            if (row.model.empty() && reader->model()) {
                row.model = *reader->model();
                row.model_key = rt->prices.model_key(row.provider, row.model);
            }
        }
        const CatalogModelRef* ref = rt->prices.lookup(row.provider, row.model);
        if (ref && ref->price && row.input_tokens && row.output_tokens) {
            CacheWrites writes;
            if (reader && row.input_tokens == reader->usage().input) writes = cache_writes_of(reader->usage());
            row.cost_micros =
                cost_micros(*ref->price, *row.input_tokens, *row.output_tokens, row.cached_tokens.value_or(0), writes);
        }
        if (row.model.empty()) row.model = "unknown";
        if (row.model_key.empty()) row.model_key = "unknown";
        auto stored = rt->admission.record(std::move(admission), row);
        const bool complete = row.outcome == RequestOutcome::Complete;
        std::string msg = row.provider + " / " + row.model + " · " + std::to_string(row.status);
        if (!complete) msg += std::string(" · ") + outcome_text(row.outcome);
        if (row.input_tokens && row.output_tokens)
            msg += " · " + thousands(*row.input_tokens + *row.output_tokens) + " tokens";
        if (row.cost_micros) {
            char buf[32];
            std::snprintf(buf, sizeof buf, " · $%.4f", static_cast<double>(*row.cost_micros) / 1e6);
            msg += buf;
            if (!complete) msg += " (partial)";
        }
        msg += " · " + std::to_string(row.latency_ms) + " ms";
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
        rt->feed.publish(AppMode::Live, row.status >= 400 || row.status == 0 || !complete ? "WARN" : "INFO", "api_call",
                         "Proxied API call: " + msg, std::move(meta), "api_proxy");
    }
    ~Exchange() { finish(); }

private:
    RequestOutcome outcome(bool sent) const {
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
        if (reader && reader->error_event()) return RequestOutcome::UpstreamError;
        return sent ? RequestOutcome::Complete : RequestOutcome::ClientAbort;
    }

    static const char* outcome_text(RequestOutcome o) {
        switch (o) {
            case RequestOutcome::UpstreamCut: return "cut off by the upstream";
            case RequestOutcome::UpstreamError: return "error event from the upstream";
            case RequestOutcome::ClientAbort: return "abandoned by the client";
            case RequestOutcome::Unsettled: return "unsettled";
            case RequestOutcome::Complete: break;
        }
        return "complete";
    }
};

// Provider SDKs retry a 429 or 5xx on their own unless told otherwise:
// x-should-retry stops them where waiting cannot help, Retry-After tells
// them when a rate window has room again.
void refuse(httplib::Response& res, const std::string& provider, RefusalKind kind, const std::string& message,
            const RetryAdvice& retry = {}) {
    res.status = refusal_status(kind);
    if (retry.after_seconds) res.set_header("Retry-After", std::to_string(*retry.after_seconds));
    else if (retry.never) res.set_header("x-should-retry", "false");
    res.set_content(provider_error_body(provider, kind, message).dump(), "application/json");
}

void handle(const std::shared_ptr<MeteringRuntime>& rt, const ProxyProviderRow& route, const httplib::Request& req,
            httplib::Response& res) {
    ServiceContext& ctx = rt->ctx;
    const std::string& provider = route.provider;
    // Before anything is counted or forwarded: a page's request would
    // otherwise spend the user's limits (or key) without the user knowing.
    if (request_is_from_foreign_page(req.get_header_value("Origin"), req.get_header_value("Sec-Fetch-Site"),
                                     req.get_header_value("Sec-Fetch-Mode")))
        return refuse(res, provider, RefusalKind::Blocked, "Vexa refuses proxied requests made by web pages.");

    std::string own_key = caller_key(req, provider);
    bool local_caller = req.has_header("X-Vexa-Local-Token") &&
                        token_matches(req.get_header_value("X-Vexa-Local-Token"), ctx.config.local_token);
    if (own_key.empty() && !local_caller)
        return refuse(res, provider, RefusalKind::Unauthenticated,
                      "Send your " + provider + " API key with the request; Vexa forwards it unchanged.");

    auto upstream = rt->sources.upstreams.find(provider);
    if (upstream == rt->sources.upstreams.end())
        return refuse(res, provider, RefusalKind::BadGateway,
                      "Vexa has no upstream address configured for " + provider + ".");
    // The route matched the decoded path; the upstream URL is built from
    // that same path, checked, never from the raw target's bytes.
    auto destination = resolve_upstream(upstream->second, req.target, route.base_path);
    if (!destination)
        return refuse(
            res, provider,
            destination.error().kind == ErrorKind::InvalidInput ? RefusalKind::BadRequest : RefusalKind::BadGateway,
            destination.error().message);
    const std::string& path_only = destination->path;
    for (const auto& [name, value] : req.headers)
        if (!dropped_request_header(lower(name)) && !header_is_clean(name, value))
            return refuse(res, provider, RefusalKind::BadRequest,
                          "Vexa refuses a request header with control characters.");

    auto facts = read_body_facts(req.body, body_kind(req.method, req.get_header_value("Content-Type")));
    if (!facts) return refuse(res, provider, RefusalKind::BadRequest, facts.error().message);
    std::string model = facts->model;
    ModelEvidence evidence = facts->model_unreadable ? ModelEvidence::Unreadable : ModelEvidence::Named;
    bool model_from_path = false;
    if (provider == "google") {
        // Google runs the model its path names, whatever the body says.
        if (std::string in_path = model_in_path(path_only); !in_path.empty()) {
            model = std::move(in_path);
            evidence = ModelEvidence::Named;
            model_from_path = true;
        }
    }

    if (model.empty() && evidence == ModelEvidence::Named && endpoint_takes_model(req.method, path_only))
        evidence = ModelEvidence::Missing;

    std::string project;
    if (!own_key.empty()) {
        auto bound = rt->key_projects.project_of(ctx.db, ctx.secrets, provider, own_key);
        if (!bound)
            return refuse(res, provider, RefusalKind::Unavailable,
                          "Vexa could not read its stored keys; the request was blocked.");
        project = *bound;
    }
    // A key stored for a project keeps that project; the header names one
    // only for keys that belong to none.
    if (project.empty() && req.has_header("X-Vexa-Project")) project = req.get_header_value("X-Vexa-Project");

    auto ex = std::make_shared<Exchange>();
    ex->rt = rt;
    ex->started = Clock::now();
    ex->row.ts_ms = wall_ms();
    ex->row.provider = provider;
    ex->row.model = model;
    ex->row.model_key = model.empty() ? std::string() : rt->prices.model_key(provider, model);
    ex->row.project = project;
    ex->row.endpoint = endpoint_kind(path_only);
    ex->row.streamed = facts->streamed || path_only.find("streamGenerateContent") != std::string::npos;

    RequestEstimate estimate = estimate_request(
        req.body.size(), *facts, ex->row.endpoint == "embeddings" ? OutputKind::None : OutputKind::Generates,
        rt->prices.lookup(provider, model));

    AdmissionTarget target{provider, model.empty() ? "unknown" : model,
                           ex->row.model_key.empty() ? "unknown" : ex->row.model_key, project, evidence};
    auto decision = rt->admission.admit(target, estimate);
    std::optional<std::int64_t> reserved_cost = estimate.cost_micros;  // of the model that will run
    std::optional<std::string> rerouted_body;
    std::string reroute_source;  // set once a reroute is dispatched
    if (decision.flight == AdmissionControl::Flight::Observed) {
        rt->flight.observed(wall_ms());
        res.set_header("X-Vexa-Flight-Rule", "observe");
        res.set_header("X-Vexa-Would-Block", decision.message);
        rt->feed.publish(AppMode::Live, "WARN", "flight_rules",
                         "Observed " + provider + " / " + target.model + ": " + decision.message,
                         {{"provider", provider}, {"model", target.model}, {"action", "observe"}}, "api_proxy");
    } else if (decision.flight == AdmissionControl::Flight::RerouteAsked) {
        const std::string fallback = decision.reroute_model;  // a copy: the decision is replaced below
        std::string status;
        // Only a model the body names at its top level can be rewritten; a
        // path that names the model (Google's) would run the old one anyway.
        std::optional<ByteSpan> span;
        if (!model_from_path && body_kind(req.method, req.get_header_value("Content-Type")) == BodyRead::JsonText)
            span = top_level_model_span(req.body);
        AdmissionControl::Decision second;
        if (fallback.empty()) status = "fallback_unavailable";
        else if (!span) status = "incompatible_route";
        else {
            AdmissionTarget next = target;
            next.model = fallback;
            next.model_key = rt->prices.model_key(provider, fallback);
            RequestEstimate next_estimate = estimate_request(
                req.body.size(), *facts, ex->row.endpoint == "embeddings" ? OutputKind::None : OutputKind::Generates,
                rt->prices.lookup(provider, fallback));
            second = rt->admission.admit(next, next_estimate, AdmissionControl::Rules::Plain);
            if (second.block == BlockKind::None) reserved_cost = next_estimate.cost_micros;
            if (second.block != BlockKind::None) status = "fallback_blocked";
        }
        res.set_header("X-Vexa-Flight-Rule", "reroute");
        res.set_header("X-Vexa-Reroute-Source-Model", target.model);
        if (!fallback.empty()) res.set_header("X-Vexa-Reroute-Target-Model", fallback);
        if (!status.empty()) {
            res.set_header("X-Vexa-Reroute-Status", status);
            rt->flight.reroute(status, wall_ms());
            rt->feed.publish(AppMode::Live, "WARN", "flight_rules",
                             "Reroute of " + provider + " / " + target.model + " not made (" + status +
                                 "); standard enforcement applied.",
                             {{"provider", provider},
                              {"source_model", target.model},
                              {"target_model", fallback.empty() ? Json(nullptr) : Json(fallback)},
                              {"action", "reroute"},
                              {"status", status}},
                             "api_proxy");
        } else {
            rerouted_body = with_model(req.body, *span, fallback);
            reroute_source = target.model;
            decision = std::move(second);
            ex->row.model = fallback;
            ex->row.model_key = rt->prices.model_key(provider, fallback);
        }
    }
    if (decision.block != BlockKind::None) {
        ex->recorded = true;  // refused before dispatch: no request row
        RefusalKind kind = decision.block == BlockKind::Limit              ? RefusalKind::LimitReached
                           : decision.block == BlockKind::StoreUnavailable ? RefusalKind::Unavailable
                           : decision.block == BlockKind::ModelUnknown     ? RefusalKind::BadRequest
                                                                           : RefusalKind::Blocked;
        rt->feed.publish(AppMode::Live, "WARN", "proxy_blocked",
                         "Blocked " + provider + " / " + target.model + ": " + decision.message,
                         {{"provider", provider}, {"model", target.model}, {"action", "block"}}, "api_proxy");
        return refuse(res, provider, kind, decision.message, decision.retry);
    }
    ex->admission = std::move(decision.admission);

    UpstreamRequest up;
    up.method = req.method;
    up.url = destination->url;
    up.body = rerouted_body ? std::move(*rerouted_body) : req.body;
    for (const auto& [name, value] : req.headers)
        if (!dropped_request_header(lower(name))) up.headers.emplace_back(name, value);
    // Plain bytes from the provider, so usage can be read as they pass.
    up.headers.emplace_back("Accept-Encoding", "identity");
    if (own_key.empty()) {
        auto stored = ctx.db.read([&](Tx& tx) -> Result<std::optional<std::string>> {
            // The project's override, else the live store's usable api key
            // (the enabled default, else the oldest enabled one). Disabled
            // and admin credentials never go upstream; demo stores never here.
            if (!project.empty()) {
                VEXA_ASSIGN_OR_RETURN(auto k, load_provider_key(tx, ctx.secrets, AppMode::Live, project, provider));
                if (k) return k;
            }
            return usable_secret(tx, ctx.secrets, AppMode::Live, provider, AuthType::ApiKey);
        });
        if (!stored) {
            ex->recorded = true;
            return refuse(res, provider, RefusalKind::Unavailable,
                          "Vexa could not read its stored key; the request was blocked.");
        }
        if (!*stored) {
            ex->recorded = true;
            return refuse(res, provider, RefusalKind::Unauthenticated,
                          "No " + provider + " API key is stored in Vexa; send one with the request.");
        }
        if (provider == "anthropic") {
            up.headers.emplace_back("x-api-key", **stored);
            if (!req.has_header("anthropic-version")) up.headers.emplace_back("anthropic-version", "2023-06-01");
        } else if (provider == "google") {
            up.headers.emplace_back("x-goog-api-key", **stored);
        } else {
            up.headers.emplace_back("Authorization", "Bearer " + **stored);
        }
    }

    // A dispatched reroute is executed when the fallback answered 2xx.
    auto reroute_outcome = [&](int status) {
        if (reroute_source.empty()) return;
        std::string outcome = status >= 200 && status < 300 ? "executed" : "upstream_failed";
        res.set_header("X-Vexa-Reroute-Status", outcome);
        rt->flight.reroute(outcome, wall_ms());
        rt->feed.publish(AppMode::Live, outcome == "executed" ? "INFO" : "WARN", "flight_rules",
                         "Rerouted " + provider + " / " + reroute_source + " to " + ex->row.model + " · " + outcome +
                             " · " + std::to_string(status),
                         {{"provider", provider},
                          {"source_model", reroute_source},
                          {"target_model", ex->row.model},
                          {"action", "reroute"},
                          {"status", outcome},
                          {"upstream_status", status}},
                         "api_proxy");
    };
    // Recorded before the first byte goes upstream: a process killed with
    // the call in flight leaves this row, and the provider may bill the call.
    auto reservation = ctx.db.write([&](Tx& tx) { return insert_reservation_row(tx, ex->row, reserved_cost); });
    if (reservation) ex->row.reservation_id = *reservation;
    else log_line("a proxied call's reservation could not be stored: " + reservation.error().message);
    auto call = UpstreamCall::start(rt->upstreams, up);
    if (!call || !(*call)->wait_head()) {
        ex->row.status = 0;
        reroute_outcome(0);
        refuse(res, provider, RefusalKind::BadGateway, "Vexa could not reach the " + provider + " upstream.");
        return;  // the row (status 0) is stored when the exchange ends
    }
    ex->call = std::move(*call);
    ex->row.status = ex->call->status();
    reroute_outcome(ex->row.status);
    std::string content_type = "application/octet-stream";
    std::optional<std::size_t> length;
    res.headers.erase("Cache-Control");
    for (const auto& [name, value] : ex->call->headers()) {
        std::string l = lower(name);
        if (l == "content-type") content_type = value;
        if (l == "content-length") length = content_length_value(value);
        if (!dropped_answer_header(l)) res.set_header(name, value);
    }
    if (!res.has_header("Cache-Control")) res.set_header("Cache-Control", "no-store");
    ex->reader.emplace(lower(content_type).find("text/event-stream") != std::string::npos);
    res.status = ex->row.status;

    // A provider given the length must not call done() (the library leaves it unset).
    bool chunked = !length;
    auto provide = [ex, chunked](std::size_t, httplib::DataSink& sink) {
        // Called again only when the upstream sent less than it announced.
        if (ex->end) return false;
        ex->end = ex->call->pump([&](std::string_view piece) {
            ex->reader->feed(piece);
            return sink.write(piece.data(), piece.size());
        });
        // A transfer that did not end whole must not end the answer cleanly:
        // failing here makes the server drop the connection without the
        // final chunk, so the client sees the cut the upstream made.
        if (*ex->end != UpstreamCall::End::Complete) return false;
        if (chunked) sink.done();
        return true;
    };
    auto release = [ex](bool sent) { ex->finish(sent); };
    if (length) {
        res.set_content_provider(
            *length, content_type,
            [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); },
            release);
    } else {
        res.set_chunked_content_provider(content_type, provide, release);
    }
}

}  // namespace

void register_proxy_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    UpstreamCall::global_init();
    for (const ProxyProviderRow& route : rt->prices.proxy_providers()) {
        std::string pattern = route.base_path + "/(.*)";
        auto handler = [rt, route](const httplib::Request& req, httplib::Response& res) {
            handle(rt, route, req, res);
        };
        // Over the proxy's body limit, the provider's own kind of refusal.
        std::size_t most = rt->sources.proxy_body_limit_bytes;
        BodyLimit limit{most, [provider = route.provider, most](const httplib::Request&, httplib::Response& res) {
                            refuse(res, provider, RefusalKind::TooLarge,
                                   "The request body is over the " + std::to_string(most) + " bytes Vexa forwards.");
                        }};
        server.Post(pattern, handler, limit);
        server.Get(pattern, handler, limit);
    }
}

}  // namespace vexa::service
