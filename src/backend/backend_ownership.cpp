#include "backend/backend_ownership.hpp"

#include <mutex>

#include "windows_runtime/listeners.hpp"

namespace vexa::backend {

bool backend_still_owns_port(std::uint16_t port, app_state::BackendState& state) {
    std::lock_guard lock(state.mutex);
    if (!state.process) return false;
    // The listener may be the backend itself or a process of its job running
    // the backend's executable; the proof checks both, and that it is alone.
    auto listeners = windows_runtime::read_local_listener_pids("127.0.0.1", port);
    if (!listeners || listeners->size() != 1) return false;
    auto owned = windows_runtime::listener_is_owned_by_backend(*state.process, "127.0.0.1", port, listeners->front());
    return owned && *owned;
}

}  // namespace vexa::backend
