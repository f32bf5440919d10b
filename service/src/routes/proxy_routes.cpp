// The capture proxy: every provider of the catalog's proxy-capture table is
// served under its base path (/proxy/openai/v1, /proxy/anthropic, ...). The
// route reads the request into a plain record, forwards it (metering/
// proxy_forward.hpp says how) and writes the answer, streaming a forwarded
// body as it arrives, byte for byte.
//
// Callers are ordinary provider SDKs, which cannot send the local token, so
// these paths skip the token check; without the token a caller must bring
// its own provider key, and requests a browser makes for a web page are
// refused.
#include "front_door/http_server.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/server.hpp"
#include "metering/metering_runtime.hpp"
#include "metering/proxy_forward.hpp"
#include "proxy/upstream_call.hpp"
#include "routes/routes.hpp"

namespace vexa::service {

namespace {

ProxyRequest proxy_request(const http::Request& req) {
    ProxyRequest out;
    out.method = req.method;
    out.target = req.target;
    out.headers.assign(req.headers.begin(), req.headers.end());
    out.body = req.body;
    if (req.has_param("key")) out.key_param = req.param("key");
    if (let_in_with_local_token(req)) out.caller = ProxyCaller::HoldsLocalToken;
    return out;
}

void write_answer(http::Response& res, ProxyAnswer answer) {
    if (answer.own_cache_rule) res.headers.erase("Cache-Control");
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    res.status = answer.status;
    if (!answer.stream) {
        res.set_content(answer.body, answer.content_type);
        return;
    }
    // A sized answer ends at its length; done() ends only a chunked one.
    const bool chunked = !answer.length;
    auto provide = [body = answer.stream, chunked](std::size_t, http::StreamSink& sink) {
        if (!body->pump([&](std::string_view piece) { return sink.write(piece.data(), piece.size()); },
                        [&] { sink.flush(); }))
            return false;
        if (chunked) sink.done();
        return true;
    };
    auto release = [body = answer.stream](bool sent) { body->finished(sent); };
    // The head goes out with the first piece when the upstream has sent it
    // already, or alone as soon as the body keeps the caller waiting.
    res.stream_flushes = true;
    if (chunked) return res.set_chunked_stream(answer.content_type, provide, release);
    res.set_sized_stream(*answer.length, answer.content_type, provide, release);
}

}  // namespace

void register_proxy_routes(HttpServer& server, std::shared_ptr<MeteringRuntime> rt) {
    UpstreamCall::global_init();
    for (const ProxyProviderRow& route : rt->prices.proxy_providers()) {
        std::string pattern = route.base_path + "/(.*)";
        auto handler = [rt, route](const http::Request& req, http::Response& res) {
            write_answer(res, forward(rt, route, proxy_request(req)));
        };
        // Over the proxy's body limit, the provider's own kind of refusal.
        std::size_t most = rt->sources.proxy_body_limit_bytes;
        BodyLimit limit{most, [provider = route.provider, most](const http::Request&, http::Response& res) {
                            write_answer(res, body_too_large(provider, most));
                        }};
        server.Post(pattern, handler, limit);
        server.Get(pattern, handler, limit);
    }
}

}  // namespace vexa::service
