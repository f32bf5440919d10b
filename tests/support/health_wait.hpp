// Waiting for a freshly started vexa-backend: GET /health on its loopback
// port, again and again, until it answers 200. The service tests and the
// service benchmarks start it each their own way and wait here alike.
//
// A port picked free is free only until someone binds it: another test's
// backend, started at the same moment on the same pick, may hold it while
// ours fails to listen. So the answer counts only when it names the process
// we started (/health's instance.pid); another one's is "not yet ours".
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace vexa::test {

struct HealthWait {
    std::chrono::milliseconds limit;
    std::chrono::milliseconds pause;  // between tries
    // True once the process has ended, so the wait stops early; empty: never asked.
    std::function<bool()> gone;
    pid_t pid = 0;  // the process that must answer
};

// True when the process answered /health with 200 within the limit; false at
// the limit or once the process is gone.
bool wait_for_health(std::uint16_t port, const HealthWait& wait);

}  // namespace vexa::test
