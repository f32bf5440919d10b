// Waiting for a freshly started vexa-backend: GET /health on its loopback
// port, again and again, until it answers 200. The service tests and the
// service benchmarks start it each their own way and wait here alike.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vexa::test {

struct HealthWait {
    std::chrono::milliseconds limit;
    std::chrono::milliseconds pause;  // between tries
    // True once the process has ended, so the wait stops early; empty: never asked.
    std::function<bool()> gone;
};

// True when /health answered 200 within the limit; false at the limit or
// once the process is gone.
bool wait_for_health(std::uint16_t port, const HealthWait& wait);

}  // namespace vexa::test
