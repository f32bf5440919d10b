// The service's one source of time. Everything that stamps, ages or expires
// something asks the clock it was given, so a test moves the service's time
// instead of sleeping through a real expiry.
//
// Wall time (Unix milliseconds) stamps rows and ages reports; monotonic time
// measures spans (uptime) that must not jump when the wall clock is set.
// Waits for an event (a long poll, a stream's heartbeat) still sleep on the
// real clock: they bound how long a caller is held, they expire nothing.
// So do the stamps an outside peer checks against its own clock (a mail's
// Date, a signed webhook's timestamp, a push token's expiry).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace vexa::service {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t wall_ms() const = 0;
    virtual std::chrono::steady_clock::time_point monotonic() const = 0;

    std::chrono::system_clock::time_point wall() const {
        return std::chrono::system_clock::time_point(std::chrono::milliseconds(wall_ms()));
    }
};

class SystemClock final : public Clock {
public:
    std::int64_t wall_ms() const override;
    std::chrono::steady_clock::time_point monotonic() const override;
};

// The system clock moved ahead by the milliseconds a file holds, read at
// each reading (no file or no number: no offset). The process tests hand
// the running service such a file and advance its time by rewriting it
// (atomically, by rename, and only ever to a larger offset).
class OffsetFileClock final : public Clock {
public:
    explicit OffsetFileClock(std::string path) : path_(std::move(path)) {}
    std::int64_t wall_ms() const override;
    std::chrono::steady_clock::time_point monotonic() const override;

private:
    std::int64_t offset_ms() const;
    std::string path_;
    SystemClock system_;
};

}  // namespace vexa::service
