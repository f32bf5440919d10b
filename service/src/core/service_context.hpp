// Everything an endpoint family needs, built once by the composition root
// (service_root) and handed to each register_*_routes function
// (routes/routes.hpp). The root owns the members; they outlive the server.
#pragma once

#include <chrono>

#include "core/config.hpp"

namespace vexa::service {

class Clock;
class Database;
class PinGuard;
class SecretBox;
class SettingsService;

struct ServiceContext {
    const ServiceConfig& config;
    const Clock& clock;
    Database& db;
    PinGuard& pins;
    SecretBox& secrets;
    SettingsService& settings;
    std::chrono::steady_clock::time_point started_at;
    std::chrono::system_clock::time_point started_wall;
};

}  // namespace vexa::service
