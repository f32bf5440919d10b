// One bounded GET of an organisation report over libcurl: the status and the
// body (at most max_bytes), or a transport failure with a fixed message. The
// admin key travels in the headers only; nothing here logs.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "outbound/own_listener.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct FetchAnswer {
    int status = 0;
    std::string body;
};

Result<FetchAnswer> fetch_report(const std::string& url,
                                 const std::vector<std::pair<std::string, std::string>>& headers,
                                 std::chrono::milliseconds timeout, const outbound::OwnListener& own,
                                 std::size_t max_bytes = 8 * 1024 * 1024);

}  // namespace vexa::service
