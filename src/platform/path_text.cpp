#include "platform/path_text.hpp"

#include <vector>

#include "support/ascii.hpp"

namespace platform {

std::string normalize_path(std::string_view path) {
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        const std::string_view part = path.substr(at, end - at);
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!absolute) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string_view::npos) break;
        at = slash + 1;
    }
    std::string out = absolute ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out.empty() ? "." : out;
}

std::string join_paths(std::span<const std::string> parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return normalize_path(joined);
}

std::string resolve_paths(std::span<const std::string> parts, std::string_view working_folder) {
    std::size_t from = parts.size();
    while (from > 0 && !(parts[from - 1].starts_with('/'))) --from;
    std::vector<std::string> chosen;
    if (from == 0) chosen.emplace_back(working_folder);
    else --from;
    chosen.insert(chosen.end(), parts.begin() + static_cast<std::ptrdiff_t>(from), parts.end());
    std::string out = join_paths(chosen);
    return out.starts_with('/') ? out : "/" + out;
}

std::string path_parent(std::string_view path) {
    const std::string normal = normalize_path(path);
    const auto slash = normal.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return normal.substr(0, slash);
}

std::optional<std::string> path_file_name(std::string_view path) {
    const std::string normal = normalize_path(path);
    const std::string name = normal.substr(normal.rfind('/') + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

std::optional<std::string> path_extension(std::string_view path) {
    const auto name = path_file_name(path);
    if (!name) return std::nullopt;
    const auto dot = name->rfind('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name->size()) return std::nullopt;
    return name->substr(dot + 1);
}

std::optional<std::string> local_path_of_file_uri(std::string_view uri) {
    if (!vexa::starts_with_ascii_case_insensitive(uri, "file://")) return std::nullopt;
    std::string_view rest = uri.substr(7);
    if (vexa::starts_with_ascii_case_insensitive(rest, "localhost/")) rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // A query or fragment is not part of a file's path.
    if (rest.find_first_of("?#") != std::string_view::npos) return std::nullopt;
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path.push_back(rest[i]);
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = vexa::ascii_hex_value(rest[i + 1]), low = vexa::ascii_hex_value(rest[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        if (byte == '\0') return std::nullopt;
        path.push_back(byte);
        i += 2;
    }
    return normalize_path(path);
}

}  // namespace platform
