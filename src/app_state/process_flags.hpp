// Process-wide one-way flags: false at start, raised by an atomic swap, never
// cleared. Readers use plain atomic loads.
#pragma once

#include <atomic>

namespace vexa::app_state {

// The run loop is ending; start nothing new.
extern std::atomic<bool> APP_QUITTING;
// Start-up failed; the exit code becomes 1.
extern std::atomic<bool> STARTUP_FAILED;
// The end of a backend process tree was not confirmed; no further launch
// attempt is made and the exit code becomes 1.
extern std::atomic<bool> BACKEND_CLEANUP_UNCONFIRMED;
// A one-folder sidecar failed once; later attempts prefer the single file.
extern std::atomic<bool> ONEDIR_SIDECAR_FAILED;

// Raises the flag; answers whether this call changed it from false to true.
inline bool raise_flag(std::atomic<bool>& flag) { return !flag.exchange(true); }
inline bool is_set(const std::atomic<bool>& flag) { return flag.load(); }

}  // namespace vexa::app_state
