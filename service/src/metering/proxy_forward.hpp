// The capture proxy's conductor: one caller's request, read from a plain
// record, checked, admitted, forwarded to the provider's configured
// upstream and answered as a plain record the route writes out.
//
// In order: a request a browser makes for a web page is refused before
// anything else; the caller's own key (or, for callers holding the local
// token, the key stored in Vexa) is found; the upstream URL is built from
// the checked path; the body says the model, streaming and the output
// ceiling; admission control applies the kill switches, limits and flight
// rules and holds the request's estimate; a reservation row is stored
// before the first byte goes upstream; the upstream's head is passed on and
// its body streamed as it arrives, while its usage is read. The request's
// row is stored when the answer has gone out (ProxyExchange::finish).
//
// It lives beside admission control rather than in proxy/: the proxy's
// pieces (inputs, upstream calls, usage) sit below the metering runtime
// that owns them, and this is what joins them to admission and the feed.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pricing/price_table.hpp"
#include "proxy/call_headers.hpp"

namespace vexa::service {

struct MeteringRuntime;
struct ProxyExchange;

// Whether the caller presented the local token. The front door has already
// compared it (in constant time) when it let the request in, so the proxy
// takes its word rather than comparing again.
enum class ProxyCaller { Outside, HoldsLocalToken };

// A proxied request as the caller sent it.
struct ProxyRequest {
    std::string method;
    std::string target;                    // the request line's target, not decoded
    HeaderList headers;                    // names as sent; a name is looked up without case, first one wins
    std::string_view body;                 // the request's own bytes, which outlive the call to forward()
    std::optional<std::string> key_param;  // the query's decoded "key" (Google's clients send their key so)
    ProxyCaller caller = ProxyCaller::Outside;
};

// A forwarded answer's body, handed on piece by piece as the upstream sends it.
class ForwardedBody {
public:
    explicit ForwardedBody(std::shared_ptr<ProxyExchange> exchange) : exchange_(std::move(exchange)) {}

    // Runs the transfer to its end, writing each piece (and calling
    // before_wait whenever the upstream has sent nothing more yet); false
    // when it did not end whole (the answer must then be cut, not ended
    // cleanly) or had already run.
    bool pump(const std::function<bool(std::string_view)>& write, const std::function<void()>& before_wait);
    // The answer is over; sent says whether all of it went out.
    void finished(bool sent);

private:
    std::shared_ptr<ProxyExchange> exchange_;
};

struct ProxyAnswer {
    int status = 0;
    HeaderList headers;  // set in this order
    // The headers carry the Cache-Control to send (the upstream's, or
    // no-store), which replaces the server's default one.
    bool own_cache_rule = false;
    std::string content_type;
    std::string body;                       // a refusal's body, whole
    std::shared_ptr<ForwardedBody> stream;  // a forwarded answer's body, when set
    std::optional<std::size_t> length;      // the stream's announced length; none: chunked
};

ProxyAnswer forward(const std::shared_ptr<MeteringRuntime>& rt, const ProxyProviderRow& route,
                    const ProxyRequest& request);

// The refusal of a body over the proxy's limit, in the provider's shape.
ProxyAnswer body_too_large(const std::string& provider, std::size_t most_bytes);

}  // namespace vexa::service
