// Where the backend answers: written once by the start-up worker after the
// backend reported healthy, read by the page commands, the single-instance
// listener and the runtime-doctor report. Also the parser that splits an API
// base into host and port.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vexa::app_state {

class ApiBaseState {
public:
    void set(std::string api_base);
    // A copy of the API base, or "Desktop API base is unavailable." before it is set.
    Result<std::string> read() const;

private:
    mutable std::mutex mutex_;
    std::optional<std::string> api_base_;
};

// The process's one ApiBaseState.
ApiBaseState& api_base_state();

// read_api_base on the process's state; the error text is passed on unchanged by callers.
Result<std::string> read_api_base();

// "http://127.0.0.1:" + port.
std::string api_base_for_port(std::uint16_t port);

struct ApiBaseAddress {
    std::string host;
    std::uint16_t port = 0;
    bool operator==(const ApiBaseAddress&) const = default;
};

// "http://" or "https://" (exact case), authority up to the first "/",
// split at its last ":", host without surrounding brackets, port a decimal
// 0..65535 with an optional leading "+". Anything else gives nothing.
std::optional<ApiBaseAddress> parse_api_base(std::string_view text);

}  // namespace vexa::app_state
