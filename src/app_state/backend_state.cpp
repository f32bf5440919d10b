/*
 * Holds the process's BackendState, built on the first call.
 */
#include "app_state/backend_state.hpp"

namespace vexa::app_state {

BackendState& backend_state() {
    static BackendState state;
    return state;
}

}  // namespace vexa::app_state
