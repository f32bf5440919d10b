// A loopback stand-in for the backend's limits endpoint: it records every
// request it receives and answers each with fixed bytes, or never answers.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/unique_fd.hpp"

namespace vexa::provider_limits::testing {

class FakeBackend {
public:
    // nullopt: read the request, then keep the connection open and silent.
    explicit FakeBackend(std::optional<std::string> answer);
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    std::uint16_t port() const { return port_; }
    std::vector<std::string> requests() const;

private:
    void serve();
    void handle(UniqueFd connection);

    std::optional<std::string> answer_;
    UniqueFd listener_;
    UniqueFd stop_read_, stop_write_;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A loopback port with nothing listening on it.
std::uint16_t unused_loopback_port();

}  // namespace vexa::provider_limits::testing
