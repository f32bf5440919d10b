/*
 * Completes a launch command with what the backend is told at start, then hands it to the spawner
 * with two newly opened log files for its output. The isolated identity's variables are a separate
 * step that spawn_backend_child does not take itself, so they must be on the command before it is
 * passed in. The command is taken by value, so a caller that passes a copy keeps its own
 * unchanged.
 */
#include "backend/spawn_contract.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "app_state/process_flags.hpp"
#include "context/identity.hpp"
#include "support/log_rotation.hpp"
#include "windows_runtime/spawn.hpp"

namespace vexa::backend {

std::string notification_keychain_service(std::string_view identifier) {
    // Sixteen digits and the terminating zero. The format pads with leading zeros, so the finished
    // name is 40 characters long for any identifier.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(context::fnv1a64(identifier)));
    return std::string("vexa-test-") + hex + ".notifications";
}

void add_isolated_identity_environment(windows_runtime::LaunchDescription& command,
                                       const std::filesystem::path& app_data_dir, std::string_view identifier) {
    command.set_env("VEXA_AGENT_INBOX", (app_data_dir / "agent-inbox").string());
    command.set_env("VEXA_AGENT_DB", (app_data_dir / "agent_activity.db").string());
    command.set_env("VEXA_NOTIFICATION_KEYCHAIN_SERVICE", notification_keychain_service(identifier));
    command.set_env("VEXA_ISOLATED_TEST_IDENTITY", "1");
    command.remove_env("VEXA_OPENAI_ADMIN_KEY");
    command.remove_env("VEXA_ANTHROPIC_ADMIN_KEY");
}

Result<windows_runtime::BackendProcess> spawn_backend_child(windows_runtime::LaunchDescription command,
                                                            const SpawnRequest& request) {
    // Both logs are opened before the spawn, so a failure here returns with no child started.
    VEXA_ASSIGN_OR_RETURN(UniqueFd out, open_fresh_log(request.runtime_dir.string(), kBackendOutputLog));
    VEXA_ASSIGN_OR_RETURN(UniqueFd err, open_fresh_log(request.runtime_dir.string(), kBackendErrorLog));
    // Appended after whatever arguments the caller already put on the command.
    command.arguments.insert(command.arguments.end(),
                             {"--bind-host", "127.0.0.1", "--bind-port", std::to_string(request.port), "--db-path",
                              request.database_path.string()});
    command.set_env("VEXA_DESKTOP_MODE", "1");
    command.set_env("VEXA_RUNTIME_DIR", request.runtime_dir.string());
    command.set_env("VEXA_LOCAL_TOKEN", request.local_token);
    // Still running in the shell at this point, so this is the shell's own process id, not the
    // child's.
    command.set_env("VEXA_OWNER_PID", std::to_string(::getpid()));
    command.working_directory = request.runtime_dir.string();
    auto child = windows_runtime::spawn_backend_in_job(command, out.get(), err.get());
    // Only a timeout raises the flag; other spawn errors go back to the caller without it.
    if (!child && child.error().kind == ErrorKind::TimedOut)
        app_state::raise_flag(app_state::BACKEND_CLEANUP_UNCONFIRMED);
    // Both log descriptors close here on every path; the child writes through its own copies.
    return child;
}

}  // namespace vexa::backend
