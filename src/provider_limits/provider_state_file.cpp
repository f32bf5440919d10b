/*
 * Reads and replaces the JSON file that holds one mode's provider state. A write turns the value
 * into text first and only then hands it to write_file_atomic, so a value that cannot be written
 * as JSON leaves the files untouched. JSON exceptions are caught here and returned as
 * InvalidInput.
 */
#include "provider_limits/provider_state_file.hpp"

#include <sys/stat.h>

#include "app_state/app_mode.hpp"
#include "support/atomic_file.hpp"
#include "support/utf8.hpp"

namespace vexa::provider_limits {

std::string provider_state_path(const std::string& data_dir, std::string_view mode) {
    std::string path = data_dir;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    path += "provider_state_";
    path += app_state::normalize_app_mode(mode);
    path += ".json";
    return path;
}

// A dot counts only inside the last path part and not as its first character: /a.b/state gives
// /a.b/state.limits-pending, and /d/.json gives /d/.json.limits-pending.
std::string pending_path(const std::string& target_path) {
    const auto slash = target_path.find_last_of('/');
    const auto dot = target_path.find_last_of('.');
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_extension ? target_path.substr(0, dot) : target_path) + ".limits-pending";
}

Result<std::optional<Json>> read_provider_state_file(const std::string& path) {
    struct stat st {};
    // Only the success of the call matters. An absent file gives no value, whereas a file with the
    // text null gives a present null.
    if (::stat(path.c_str(), &st) != 0) return std::optional<Json>{};
    VEXA_ASSIGN_OR_RETURN(std::string text, read_file(path));
    if (!is_valid_utf8(text)) return fail(ErrorKind::InvalidInput, "stream did not contain valid UTF-8");
    try {
        return std::optional<Json>(Json::parse(text));
    } catch (const Json::exception& e) {
        return fail(ErrorKind::InvalidInput, e.what());
    }
}

Result<std::string> written_form(const Json& value) {
    try {
        // strict makes dump throw on a string that is not valid UTF-8 instead of replacing or
        // dropping bytes.
        return value.dump(2, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception& e) {
        return fail(ErrorKind::InvalidInput, e.what());
    }
}

Result<void> write_json_atomic(const std::string& target_path, const Json& value) {
    VEXA_ASSIGN_OR_RETURN(std::string bytes, written_form(value));
    // The pending file stays open across the rename and is closed after it.
    return write_file_atomic(target_path, bytes,
                             AtomicWrite{pending_path(target_path), 0600, TempFileClose::AfterRename});
}

}  // namespace vexa::provider_limits
