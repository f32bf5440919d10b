// The path commands: the user's and the app's folders after the XDG rules,
// and path text (path_text.hpp).
#include <glib.h>

#include <cstdlib>
#include <filesystem>

#include "platform/framework_args.hpp"
#include "platform/framework_handlers.hpp"
#include "platform/path_text.hpp"

namespace platform::framework {

using nlohmann::json;

namespace {

// An XDG base folder: the variable when it holds an absolute path, else the
// folder under HOME.
std::optional<std::string> xdg_folder(const char* variable, const char* under_home) {
    // A relative value is passed over, and so is an empty one, whose first character is the
    // terminator. The HOME fallback then applies.
    if (const char* value = std::getenv(variable); value && value[0] == '/') return std::string(value);
    const char* home = std::getenv("HOME");
    // Without an absolute HOME there is nothing to build on, so the folder counts as unknown.
    if (!home || home[0] != '/') return std::nullopt;
    return normalize_path(std::string(home) + "/" + under_home);
}

// GLib owns the string it returns, so the text is copied. It returns null for a folder the user
// has not configured, which ends as a refusal in path_resolve_directory.
std::optional<std::string> special_folder(GUserDirectory which) {
    const char* dir = g_get_user_special_dir(which);
    if (!dir) return std::nullopt;
    return std::string(dir);
}

// An unknown base stays unknown, so base_folder can pass on an xdg_folder result without testing
// it. Base "/home/u/.config" with rest "app" gives normalize_path the text "/home/u/.config/app".
std::optional<std::string> under(const std::optional<std::string>& base, std::string_view rest) {
    if (!base) return std::nullopt;
    return normalize_path(*base + "/" + std::string(rest));
}

// The kernel keeps /proc/self/exe as a link to the running program. The error_code form reports a
// failed read as an empty result where the other form would throw.
std::optional<std::string> executable_folder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return self.parent_path().string();
}

// The base folders in the framework's numbering (1 = audio ... 23 = templates).
std::optional<std::string> base_folder(int directory, const std::string& identifier) {
    // These are looked up before the switch because several cases share them. An empty one matters
    // only to the cases that use it.
    const auto data = xdg_folder("XDG_DATA_HOME", ".local/share");
    const auto config = xdg_folder("XDG_CONFIG_HOME", ".config");
    const auto cache = xdg_folder("XDG_CACHE_HOME", ".cache");
    switch (directory) {
        case 1: return special_folder(G_USER_DIRECTORY_MUSIC);
        case 2: return cache;
        case 3: return config;
        // Numbers 4 and 5 share one data folder, just as 14 and 15 share the app's own folder
        // inside it.
        case 4:
        case 5: return data;
        case 6: return special_folder(G_USER_DIRECTORY_DOCUMENTS);
        case 7: return special_folder(G_USER_DIRECTORY_DOWNLOAD);
        case 8: return special_folder(G_USER_DIRECTORY_PICTURES);
        case 9: return special_folder(G_USER_DIRECTORY_PUBLIC_SHARE);
        case 10: return special_folder(G_USER_DIRECTORY_VIDEOS);
        case 11: return executable_folder();
        case 12: return std::string(g_get_tmp_dir());
        case 13: return under(config, identifier);
        case 14:
        case 15: return under(data, identifier);
        case 16: return under(cache, identifier);
        case 17: return under(data, identifier + "/logs");
        case 18: return special_folder(G_USER_DIRECTORY_DESKTOP);
        case 19:
            if (const char* bin = std::getenv("XDG_BIN_HOME"); bin && bin[0] == '/') return std::string(bin);
            // With the data folder at "/home/u/.local/share", the joined text is
            // "/home/u/.local/share/../bin", which names "/home/u/.local/bin". A custom
            // XDG_DATA_HOME therefore moves this folder too.
            return under(xdg_folder("XDG_DATA_HOME", ".local/share"), "../bin");
        case 20: return under(data, "fonts");
        case 21:
            if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home);
            return std::nullopt;
        case 22:
            if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && run[0] == '/') return std::string(run);
            return std::nullopt;
        case 23: return special_folder(G_USER_DIRECTORY_TEMPLATES);
        default: return std::nullopt;
    }
}

// A single element that is not text rejects the whole list. An empty array is accepted and reaches
// join_paths or resolve_paths as an empty list.
std::optional<std::vector<std::string>> text_list(const FrameworkCall& call, const char* key) {
    const json* v = member(call, key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const json& item : *v) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Runs `body` on the call's "path" text.
template <class Body>
CommandReply with_path(const FrameworkCall& call, Body body) {
    const auto path = string_arg(call, "path");
    // Only a missing, null or non-text value is refused; an empty text still reaches the body.
    if (!path) return refuse(call, "path must be a text");
    return body(*path);
}

}  // namespace

CommandReply path_resolve_directory(const FrameworkCall& call) {
    const json* directory = member(call, "directory");
    // A JSON float is refused even when it is whole, so 6 is accepted and 6.0 is not.
    if (!directory || !directory->is_number_integer()) return refuse(call, "directory must be a base folder number");
    const auto base = base_folder(directory->get<int>(), call.info.identifier);
    if (!base) return refuse(call, "that base folder is not known on this system");
    const auto rest = string_arg(call, "path");
    // With no path to add, the base folder itself is the answer.
    if (!rest || rest->empty()) return answer(*base);
    // Refused because the joining below would turn "/etc" into a folder under the base, which is
    // not what an absolute path means.
    if (rest->starts_with('/')) return refuse(call, "path must be relative to the base folder");
    return answer(normalize_path(*base + "/" + *rest));
}

CommandReply path_resolve(const FrameworkCall& call) {
    const auto parts = text_list(call, "paths");
    if (!parts) return refuse(call, "paths must be a list of texts");
    std::error_code ec;
    // resolve_paths gets the process's working folder as its second argument. The lookup can fail,
    // for instance when that folder has been deleted, so ec is tested before the text is used.
    const std::string working = std::filesystem::current_path(ec).string();
    if (ec) return refuse(call, "the working folder is not known");
    return answer(resolve_paths(*parts, working));
}

CommandReply path_normalize(const FrameworkCall& call) {
    return with_path(call, [](const std::string& path) { return answer(normalize_path(path)); });
}

// Works on the given texts alone; unlike path_resolve it does not ask for the working folder.
CommandReply path_join(const FrameworkCall& call) {
    const auto parts = text_list(call, "paths");
    if (!parts) return refuse(call, "paths must be a list of texts");
    return answer(join_paths(*parts));
}

CommandReply path_dirname(const FrameworkCall& call) {
    return with_path(call, [](const std::string& path) { return answer(path_parent(path)); });
}

CommandReply path_extname(const FrameworkCall& call) {
    return with_path(call, [&call](const std::string& path) {
        const auto extension = path_extension(path);
        // A path without an extension gets an error reply, not null or an empty text.
        return extension ? answer(*extension) : refuse(call, "the path has no extension");
    });
}

CommandReply path_basename(const FrameworkCall& call) {
    return with_path(call, [&call](const std::string& path) {
        auto name = path_file_name(path);
        if (!name) return refuse(call, "the path has no file name");
        const auto ext = string_arg(call, "ext");
        // The name must be longer than the suffix, so the result is never empty: "report.txt" with
        // ".txt" gives "report", while ".txt" with ".txt" stays whole. The suffix is matched
        // exactly as sent, so "txt" would leave "report.".
        if (ext && !ext->empty() && name->size() > ext->size() && name->ends_with(*ext))
            name->resize(name->size() - ext->size());
        return answer(*name);
    });
}

// Tests the first character only and does not touch the file system; an empty text answers false.
CommandReply path_is_absolute(const FrameworkCall& call) {
    return with_path(call, [](const std::string& path) { return answer(path.starts_with('/')); });
}

}  // namespace platform::framework
