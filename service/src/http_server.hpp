// The HTTP/1.1 server on the loopback port: worker pool, time-outs, body
// limit, and the request guard in front of every route (Host allow-list,
// CORS preflights, local token, no-store caching, JSON error bodies).
#pragma once

#include <cstddef>
#include <memory>

#include "config.hpp"
#include "support/result.hpp"

namespace httplib {
class Server;
}

namespace vexa::service {

struct ServerOptions {
    // Six windows each poll about eight endpoints at once and a connection
    // holds its worker while kept alive; event streams hold one each for
    // their whole life. Idle workers only wait on a condition variable.
    std::size_t worker_threads = 64;
    std::size_t max_body_bytes = 1024 * 1024;
    int keep_alive_seconds = 5;
    int io_timeout_seconds = 10;
};

std::unique_ptr<httplib::Server> make_server(const ServiceConfig& config, const ServerOptions& options);

// Binds the configured loopback address (refusing to share the port) and
// serves until stop() is called from another thread.
Result<void> serve(httplib::Server& server, const ServiceConfig& config);

}  // namespace vexa::service
