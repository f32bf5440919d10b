// The one backend child the shell keeps, behind its mutex. Filled by the
// launch as soon as a child exists (so the exit handling can stop a child
// that is still starting), emptied only by take_backend_process. When both
// this lock and the retiring-pid registry's are held, this one is taken first.
#pragma once

#include <mutex>
#include <optional>

#include "windows_runtime/backend_process.hpp"

namespace vexa::app_state {

struct BackendState {
    std::mutex mutex;
    std::optional<windows_runtime::BackendProcess> process;
};

// The process's one BackendState.
BackendState& backend_state();

}  // namespace vexa::app_state
