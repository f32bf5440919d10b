// A paced load on the local service: a few keep-alive connections share a
// fixed request rate on a fixed schedule, sending a cycle of requests in
// turn. Each sample runs from its request's scheduled send time, so a
// stalled answer shows in the tail instead of slowing the schedule down.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/http_wire.hpp"

namespace bench {

struct PacedRequest {
    std::string method;  // "GET" or "POST"
    std::string path;
    std::string body;  // sent as application/json with a POST
};

struct PacedLoad {
    double rate = 1000;  // requests a second, over all connections
    int connections = 8;
    double seconds = 10;
};

struct PacedResult {
    std::vector<std::vector<double>> ms;  // latency samples per entry of the cycle
    std::size_t errors = 0;               // failed requests and answers other than 200
    double seconds = 0;                   // from the first scheduled send to the last answer
    std::size_t sent() const;
};

PacedResult paced_load(std::uint16_t port, const vexa::test::HttpHeaders& headers,
                       const std::vector<PacedRequest>& cycle, const PacedLoad& load);

// How late a thread of this program wakes from 1 ms sleeps while the load
// runs, started before and stopped after it: on a busy machine every
// runnable thread waits this long for a core, the service's included.
class WakeProbe {
public:
    WakeProbe();
    ~WakeProbe();
    WakeProbe(const WakeProbe&) = delete;
    WakeProbe& operator=(const WakeProbe&) = delete;
    // Stops the probe; the 99th percentile of the lateness, in ms.
    double stop_p99_ms();

private:
    std::atomic<bool> stop_{false};
    std::vector<double> late_ms_;
    std::thread thread_;
};

}  // namespace bench
