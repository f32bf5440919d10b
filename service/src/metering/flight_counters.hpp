// What the flight rules did to live proxied traffic since the service
// started: observed would-blocks and reroute attempts. Kept in memory only;
// a restart starts them at zero.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vexa::service {

struct FlightCounts {
    std::int64_t observed = 0;
    std::optional<std::int64_t> last_observed_ms;
    std::int64_t reroute_executed = 0;
    std::int64_t reroute_failed = 0;
    std::optional<std::int64_t> last_reroute_ms;
    std::string last_reroute_status;  // "" before the first attempt
    bool operator==(const FlightCounts&) const = default;
};

class FlightCounters {
public:
    void observed(std::int64_t now_ms) {
        std::lock_guard lock(mu_);
        ++counts_.observed;
        counts_.last_observed_ms = now_ms;
    }
    // status: "executed" or one of the ways a reroute fails.
    void reroute(const std::string& status, std::int64_t now_ms) {
        std::lock_guard lock(mu_);
        if (status == "executed") ++counts_.reroute_executed;
        else ++counts_.reroute_failed;
        counts_.last_reroute_ms = now_ms;
        counts_.last_reroute_status = status;
    }
    FlightCounts read() const {
        std::lock_guard lock(mu_);
        return counts_;
    }

private:
    mutable std::mutex mu_;
    FlightCounts counts_;
};

}  // namespace vexa::service
