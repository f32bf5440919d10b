/*
 * Turns the requested changes and the shell's environment into what the backend is started with.
 * The parent's entries are split into name and value pairs, build_child_environment applies the
 * changes to that list, and find_backend_executable then searches the PATH of the finished list,
 * so the environment must be built before the program is looked up. Text that will reach the
 * system as a C string is checked for NUL first, since it would otherwise be cut short there.
 */
#include "windows_runtime/launch_description.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "support/ascii.hpp"

extern char** environ;

namespace vexa::windows_runtime {

namespace {

Error nul_error() { return make_error(ErrorKind::InvalidInput, "NUL in backend process configuration"); }

bool is_executable_file(const std::string& path) {
    struct stat st {};
    // The regular-file test is needed because a directory with search permission passes X_OK too.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
    // Comparing as unsigned puts bytes from 0x80 up after ASCII, whatever the signedness of char.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_upper(x)) < static_cast<unsigned char>(ascii_upper(y));
    });
}

bool equal_ignoring_case(std::string_view a, std::string_view b) { return equals_ascii_case_insensitive(a, b); }

void LaunchDescription::set_env(std::string name, std::string value) {
    // emplace leaves an existing entry alone, and assigning to it would keep the old spelling of
    // the key, so the earlier entry is erased first.
    environment_changes.erase(name);
    environment_changes.emplace(std::move(name), std::move(value));
}

void LaunchDescription::remove_env(std::string name) {
    // The name stays in the map with nullopt, so that build_child_environment also drops the
    // inherited variable.
    environment_changes.erase(name);
    environment_changes.emplace(std::move(name), std::nullopt);
}

Result<void> check_no_nul(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return fail(nul_error());
    return ok();
}

Result<EnvironmentList> parse_environment_block(const std::vector<std::string>& entries) {
    EnvironmentList list;
    for (const auto& entry : entries) {
        VEXA_TRY(check_no_nul(entry));
        // Searching from index 1 lets a name begin with "=": "=A=1" gives "=A" and "1". On an
        // empty entry the search simply answers npos.
        auto eq = entry.find('=', 1);
        if (entry.empty() || eq == std::string::npos) continue;
        list.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return list;
}

Result<EnvironmentList> read_parent_environment() {
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
    return parse_environment_block(entries);
}

Result<EnvironmentList> build_child_environment(EnvironmentList list, const EnvironmentChanges& changes) {
    for (const auto& [name, value] : changes) {
        VEXA_TRY(check_no_nul(name));
        if (name.empty() || name.find('=') != std::string::npos)
            return fail(ErrorKind::InvalidInput, "invalid backend environment key");
        // Removes every inherited spelling: a change to "path" drops both "PATH" and "Path" before
        // the new entry is added.
        std::erase_if(list, [&](const auto& entry) { return equal_ignoring_case(entry.first, name); });
        if (!value) continue;
        VEXA_TRY(check_no_nul(*value));
        list.emplace_back(name, *value);
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const auto& a, const auto& b) { return CaseInsensitiveLess{}(a.first, b.first); });
    return list;
}

Result<std::string> find_backend_executable(const std::string& program, const EnvironmentList& env) {
    VEXA_TRY(check_no_nul(program));
    if (program.find('/') != std::string::npos) return program;
    if (program.empty()) return fail(os_error("execve", ENOENT));
    std::string search;
    for (const auto& [name, value] : env) {
        if (equal_ignoring_case(name, "PATH")) {
            search = value;
            break;
        }
    }
    std::size_t start = 0;
    while (start <= search.size() && !search.empty()) {
        auto end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        std::string dir = search.substr(start, end - start);
        // Empty parts are skipped, not taken as the current folder: "/a::/b" tries only /a and /b.
        if (!dir.empty()) {
            std::string candidate = dir + "/" + program;
            if (candidate.size() >= PATH_MAX)
                return fail(ErrorKind::InvalidInput, "backend executable path is too long");
            if (is_executable_file(candidate)) return candidate;
        }
        // After the last part, end equals search.size(), so start moves one past it and the loop
        // ends.
        start = end + 1;
    }
    return fail(os_error("execve", ENOENT));
}

Result<std::string> canonical_path(const std::string& path) {
    VEXA_TRY(check_no_nul(path));
    // Given a null buffer, realpath allocates the result, which must be released with free.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return fail(os_error("realpath", errno));
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace vexa::windows_runtime
