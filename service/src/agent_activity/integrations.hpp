// Connecting Claude Code in a project: preview, install and remove the
// monitor's reporting hooks (and its status line) in
// <project>/.claude/settings.local.json, keep
// that file out of git status through the project's local exclude file, and
// the one-session alternative that changes no project. Only those two files
// are ever written, through safe_files.hpp; invalid JSON is never rewritten.
// Disconnecting removes the settings file (and its folder) when connecting
// made them and nothing else is left in them.
//
// Failures carry the code the pages show as their message: not_absolute,
// not_a_directory, not_a_git_repo, invalid_settings_json,
// concurrent_modification, ingest_disabled, unsafe_*, unknown_provider,
// unknown_preset.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "agent_activity/agent_store.hpp"
#include "agent_activity/claude_hooks.hpp"
#include "support/result.hpp"

namespace vexa::agent_activity {

struct ProjectFolder {
    std::string root;     // real path
    std::string git_top;  // the work tree's top folder (the root or above it)
    std::string name;     // last folder name
};

// Absolute, an existing folder, inside a git work tree.
Result<ProjectFolder> check_project_folder(const std::string& path);

struct IntegrationSetup {
    HookSetup hooks;                 // program, inbox and usage file the commands name
    std::string sessions_dir;        // where one-session settings files go
    std::string user_settings_file;  // ~/.claude/settings.json, read for a statusLine of the user's own
    bool hook_available = true;      // the hook program exists beside the service
};

// Whether connecting also sets Claude Code's statusLine to ours (which
// records its usage windows). A statusLine the user already has, in this
// project's settings or their own, is never replaced: the answer's
// status_line says "kept_yours" and where it was found.
enum class StatusLineChoice { Offer, Leave };

Result<Json> preview_integration(const IntegrationSetup& setup, const std::string& provider, const std::string& path,
                                 const std::string& preset, StatusLineChoice status_line);
// expected_digest: the preview's digest; the file must still hold that.
Result<Json> install_integration(const IntegrationSetup& setup, AgentStore& store, const std::string& provider,
                                 const std::string& path, const std::string& preset, StatusLineChoice status_line,
                                 const std::optional<std::string>& expected_digest);
Result<Json> remove_integration(AgentStore& store, const std::string& provider, const std::string& path);
Result<Json> list_integrations(const IntegrationSetup& setup, AgentStore& store);
Result<Json> session_only_command(const IntegrationSetup& setup, const std::string& preset);

}  // namespace vexa::agent_activity
