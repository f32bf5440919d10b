// The pages' own polls, as a load: GET /settings, /stats, /background/status
// and /health in turn at 1,000 requests a second over eight keep-alive
// connections, with the service's CPU over the same window (all of its
// threads) and each endpoint's tail latency.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <string>

#include "bench/report.hpp"
#include "support/http_wire.hpp"

namespace bench {

// Adds the rows, named "poll mix <label>: ..."; false when no request succeeded.
bool report_poll_mix(Report& report, pid_t service, std::uint16_t port, const vexa::test::HttpHeaders& headers,
                     const std::string& label, double seconds = 10);

}  // namespace bench
