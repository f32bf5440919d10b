// Entry of vexa-backend, the local loopback service the shell starts:
//   vexa-backend --bind-host 127.0.0.1 --bind-port P --db-path <data>/vexa.db
#include <cstdio>
#include <string>
#include <vector>

#include <sodium.h>

#include "core/config.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "front_door/http_server.hpp"
#include "routes/routes.hpp"
#include "service_root.hpp"

using namespace vexa;
using namespace vexa::service;

namespace {

int startup_failure(const std::string& what, const Error& e) {
    log_line(what + ": " + e.message);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto config = load_service_config(args, process_env);
    if (!config) {
        log_line("usage: vexa-backend --bind-host 127.0.0.1 --bind-port PORT --db-path PATH");
        return startup_failure("invalid start-up configuration", config.error());
    }
    if (sodium_init() < 0) {
        log_line("libsodium could not be initialised");
        return 1;
    }
    // Before any thread exists, so every thread inherits the blocked set and
    // the stop signals reach only the lifecycle watch.
    if (auto b = block_stop_signals(); !b) return startup_failure("signal set-up failed", b.error());

    auto root = build_service_root(*config);
    if (!root) {
        log_line(root.error().message);
        return 1;
    }
    auto server = make_server(*config);
    register_all_routes(*server, (*root)->ctx, (*root)->parts);
    start_background_work(**root);

    auto watch = LifecycleWatch::start(config->owner_pid, [&server](std::string reason) {
        log_line("stopping: " + reason);
        server->stop();
    });
    if (!watch) return startup_failure("lifecycle watch could not start", watch.error());

    auto served = serve(*server, *config);
    watch->reset();
    if (!served) return startup_failure("server failed", served.error());
    log_line("stopped");
    return 0;
}
