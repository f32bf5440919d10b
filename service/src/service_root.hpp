// The service's composition root: every long-lived part is built here, in
// the order each needs the others (clock, store, secrets, PIN guard,
// settings, the metering runtime, the agents' activity, alert delivery),
// and its background work (the collectors' poller, the agents' inbox
// watcher) starts here once the routes are registered, before the server
// serves. The routes receive the parts; they build nothing that outlives a
// request. Members are declared in build order, so they are torn down in
// reverse: the pollers stop before the stores they write go.
#pragma once

#include <memory>

#include "clock/clock.hpp"
#include "core/config.hpp"
#include "core/service_context.hpp"
#include "crypto/secret_box.hpp"
#include "routes/routes.hpp"
#include "security/pin_guard.hpp"
#include "settings/settings_service.hpp"
#include "storage/database.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct ServiceRoot {
    ServiceRoot(const ServiceConfig& config, std::unique_ptr<Database> db, SecretBox secrets);
    ServiceRoot(const ServiceRoot&) = delete;
    ServiceRoot& operator=(const ServiceRoot&) = delete;

    SystemClock system_clock;
    OffsetFileClock test_clock;
    const Clock& clock;
    std::unique_ptr<Database> db;
    SecretBox secrets;
    PinGuard pins;
    SettingsService settings;
    ServiceContext ctx;
    RouteParts parts;
};

// Opens the store and the secret key of the data folder and builds the rest.
Result<std::unique_ptr<ServiceRoot>> build_service_root(const ServiceConfig& config);

// Starts the background work; called once, after the routes are registered.
void start_background_work(ServiceRoot& root);

}  // namespace vexa::service
