// Everything the backend learns from the shell it learns at start: its
// arguments, its environment, its working folder, and the two log files its
// output goes to. This is that contract, in one place.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"
#include "windows_runtime/backend_process.hpp"
#include "windows_runtime/launch_description.hpp"

namespace vexa::backend {

// The two logs in the runtime folder: the child's standard output and error.
inline constexpr std::string_view kBackendOutputLog = "backend.stdout.log";
inline constexpr std::string_view kBackendErrorLog = "backend.stderr.log";

// "vexa-test-" + 16 hex digits of FNV-1a of the identifier + ".notifications".
std::string notification_keychain_service(std::string_view identifier);

// The isolated identity's changes: four variables set, the two admin keys removed.
void add_isolated_identity_environment(windows_runtime::LaunchDescription& command,
                                       const std::filesystem::path& app_data_dir, std::string_view identifier);

struct SpawnRequest {
    std::filesystem::path runtime_dir;
    std::filesystem::path database_path;
    std::uint16_t port = 0;
    std::string local_token;
};

// Completes the command (arguments, fixed variables, working folder), opens
// both logs and starts the child in its job. A timed-out error (the spawn's
// own clean-up not confirmed) raises BACKEND_CLEANUP_UNCONFIRMED.
Result<windows_runtime::BackendProcess> spawn_backend_child(windows_runtime::LaunchDescription command,
                                                            const SpawnRequest& request);

}  // namespace vexa::backend
