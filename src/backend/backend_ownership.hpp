// Whether the backend this shell started still owns a loopback port. Asked
// right before the local token is sent to that port, so the token never goes
// to a process that took over a port the backend gave up.
#pragma once

#include <cstdint>

#include "app_state/backend_state.hpp"

namespace vexa::backend {

// False when no backend runs, when the listener table cannot be read, or when
// anything but the recorded backend process listens on the port.
bool backend_still_owns_port(std::uint16_t port, app_state::BackendState& state = app_state::backend_state());

}  // namespace vexa::backend
