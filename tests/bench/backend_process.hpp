// A vexa-backend the service benchmarks start and own: a free loopback port,
// a temporary data folder removed afterwards, a known local token, and a
// wait for the health answer before any load starts.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bench/child.hpp"
#include "support/http_wire.hpp"

namespace bench {

// A command-line value ("--name value"), or the fallback.
std::string arg(int argc, char** argv, const char* name, std::string fallback = {});

std::uint16_t free_loopback_port();

// A temporary folder, removed with everything in it when the owner goes.
struct TempDir {
    std::string path;
    explicit TempDir(const char* prefix = "vexa-bench");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// A running vexa-backend in its own data folder.
struct Backend {
    std::optional<Child> child;
    std::uint16_t port = 0;
    std::string token = std::string(64, 'b');
    std::string db_path;

    vexa::test::HttpHeaders headers() const { return {{"X-Vexa-Local-Token", token}, {"X-Vexa-Mode", "live"}}; }

    // Writes `sources` as local-sources.json, starts the binary and waits up
    // to 10 s for GET /health; false (with a message on stderr) otherwise.
    bool start(const std::string& binary, const std::string& dir, const nlohmann::json& sources);
};

}  // namespace bench
