// What the backend is started with: program, arguments, environment changes
// and working folder, plus the building of the child's environment from the
// shell's own. Variable names are compared ignoring ASCII letter case, so a
// change to "path" replaces an inherited "PATH" instead of adding a second,
// differently spelled variable the child might read instead.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.hpp"

namespace vexa::windows_runtime {

struct CaseInsensitiveLess {
    bool operator()(std::string_view a, std::string_view b) const;
};
bool equal_ignoring_case(std::string_view a, std::string_view b);

// A value sets the variable; nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>, CaseInsensitiveLess>;

struct LaunchDescription {
    std::string program;
    std::vector<std::string> arguments;
    EnvironmentChanges environment_changes;
    std::optional<std::string> working_directory;

    // A later change of the same name (any letter case) replaces the earlier.
    void set_env(std::string name, std::string value);
    void remove_env(std::string name);
};

using EnvironmentList = std::vector<std::pair<std::string, std::string>>;

// The shell's environment in the order the system lists it; an entry is
// split at the first "=" after its first character, entries without one
// are skipped.
Result<EnvironmentList> read_parent_environment();
Result<EnvironmentList> parse_environment_block(const std::vector<std::string>& entries);

// Applies the changes in ascending name order, then sorts the list by name
// (stable, ignoring case). Fails with "invalid backend environment key" for
// an empty name or one holding "=", and "NUL in backend process
// configuration" for a name or value holding a NUL character.
Result<EnvironmentList> build_child_environment(EnvironmentList base, const EnvironmentChanges& changes);

// An absolute program is used as given; a bare name is searched in the PATH
// the child will receive (so not the shell's); any other relative path is
// taken relative to the current folder.
Result<std::string> find_backend_executable(const std::string& program, const EnvironmentList& child_environment);

// The canonical path of an existing file (symbolic links resolved).
Result<std::string> canonical_path(const std::string& path);

// Fails with "NUL in backend process configuration" when text holds a NUL.
Result<void> check_no_nul(std::string_view text);

}  // namespace vexa::windows_runtime
