// The service's front door on the loopback port: the HTTP server (see
// http/server.hpp) with the request guard in front of every route (Host
// allow-list, CORS preflights, local token, no-store caching) and JSON
// error bodies for the server's own refusals.
#pragma once

#include <cstddef>
#include <memory>

#include "core/config.hpp"
#include "http/request.hpp"
#include "http/server.hpp"
#include "support/result.hpp"

namespace vexa::service {

// The service's lanes (see Lane): the app's own requests (they carry the
// local token) have workers and body room no caller without the token can
// take, and each kind of token-free caller (provider SDKs on the capture
// proxy, the browser extension, everything else, which is refused or
// answered at once) has its own.
enum ServiceLane : std::size_t { kOtherLane = 0, kAppLane, kProxyLane, kExtensionLane };
HttpOptions service_http_options();

// Whether the guard let the request in on the local token: it serves only
// those in the app lane, so a route that takes both kinds of caller reads
// the guard's finding instead of comparing the token again.
inline bool let_in_with_local_token(const http::Request& req) { return req.lane == kAppLane; }

std::unique_ptr<HttpServer> make_server(const ServiceConfig& config,
                                        const HttpOptions& options = service_http_options());

// Raises the open-file limit to what the system allows (thousands of
// connections need as many descriptors), binds the configured loopback
// address and serves until stop() is called from another thread.
Result<void> serve(HttpServer& server, const ServiceConfig& config);

}  // namespace vexa::service
