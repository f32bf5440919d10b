// What the service learns at start: its command line (where to listen, where
// the database lives) and the environment the shell prepares for it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace vexa::service {

struct ServiceConfig {
    std::string bind_host;  // loopback only
    std::uint16_t bind_port = 0;
    std::string db_path;
    std::string data_dir;                       // the folder holding db_path
    std::string local_token;                    // VEXA_LOCAL_TOKEN
    std::optional<std::uint32_t> owner_pid;     // VEXA_OWNER_PID
    std::string runtime_dir;                    // VEXA_RUNTIME_DIR (may be empty outside the shell)
    bool desktop_mode = false;                  // VEXA_DESKTOP_MODE == "1"
    bool isolated_test_identity = false;        // VEXA_ISOLATED_TEST_IDENTITY == "1"
    std::string agent_inbox;                    // VEXA_AGENT_INBOX
    std::string agent_db;                       // VEXA_AGENT_DB
    std::string notification_keychain_service;  // VEXA_NOTIFICATION_KEYCHAIN_SERVICE
    // VEXA_TEST_CLOCK_FILE: the process tests' offset file (clock/clock.hpp);
    // empty runs on the system clock.
    std::string test_clock_file;
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// Reads "--bind-host H --bind-port P --db-path D" (each exactly once) and the
// environment. Refuses a non-loopback host, a missing token and a bad owner pid.
Result<ServiceConfig> load_service_config(const std::vector<std::string>& args, const EnvLookup& env);

// The process environment, for production use.
std::optional<std::string> process_env(const char* name);

}  // namespace vexa::service
