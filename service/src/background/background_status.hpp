// GET /background/status: what the service records in a mode and how
// (each provider's key and collector, the capture proxy's paths and counts,
// the recording switches), with the context gauge and frontier parts from
// the browser extension's tab reports and the assistant's sign-in state.
//
// The store's part is kept while the store is unchanged; the tab reports
// and the device's credentials file are read at each answer, outside the
// database lock, so they are never older than the answer.
#pragma once

#include <memory>
#include <string>

#include "core/app_mode.hpp"
#include "support/result.hpp"

namespace vexa::service {

struct MeteringRuntime;

// The status from the kept store part, for an answer on the server's I/O
// thread: null when nothing is kept for the store as it is now, or when the
// store is in use (the caller then answers on a worker).
std::shared_ptr<const std::string> kept_background_status(MeteringRuntime& rt, AppMode mode);

// The status, its store part rebuilt when the store changed.
Result<std::shared_ptr<const std::string>> background_status(MeteringRuntime& rt, AppMode mode);

}  // namespace vexa::service
