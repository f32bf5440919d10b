// A fake peer run as its own process (the node push service, the aiosmtpd
// mail server): it prints "READY <text>" once it listens, then one JSON line
// for each thing it received. Each test wraps it in its own small adapter.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/test_process.hpp"

namespace vexa::test {

class ReportingProcess {
public:
    explicit ReportingProcess(std::vector<std::string> argv,
                              std::chrono::milliseconds ready_wait = std::chrono::seconds(15))
        : process_(std::move(argv)) {
        auto line = process_.read_line(ready_wait);
        if (line && line->starts_with("READY ")) ready_ = line->substr(6);
    }

    // What followed "READY "; empty when the process never said it was ready.
    const std::string& ready() const { return ready_; }

    // The next report, nullopt when none came within wait; a line that is not
    // JSON reads as a discarded value.
    std::optional<nlohmann::json> next(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        auto line = process_.read_line(wait);
        if (!line) return std::nullopt;
        return nlohmann::json::parse(*line, nullptr, false);
    }

private:
    platform_test::TestProcess process_;
    std::string ready_;
};

}  // namespace vexa::test
