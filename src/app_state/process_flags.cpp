/*
 * Defines the shared flags, each constant-initialised to false before any dynamic initialisation
 * runs.
 */
#include "app_state/process_flags.hpp"

namespace vexa::app_state {

std::atomic<bool> APP_QUITTING{false};
std::atomic<bool> STARTUP_FAILED{false};
std::atomic<bool> BACKEND_CLEANUP_UNCONFIRMED{false};
std::atomic<bool> ONEDIR_SIDECAR_FAILED{false};

}  // namespace vexa::app_state
