// POSIX path text for the framework's path commands: no file system access,
// '/' the only separator.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Collapses repeated separators, "." and ".." ("/a//b/../c/." -> "/a/c");
// ".." above the root stays at the root, above a relative start it is kept;
// the empty text is ".". A trailing separator is dropped.
std::string normalize_path(std::string_view path);

// The parts joined by '/', then normalised; empty parts are skipped.
std::string join_paths(std::span<const std::string> parts);

// From the last absolute part on (the working folder before the first one
// when none is absolute), joined and normalised: always absolute.
std::string resolve_paths(std::span<const std::string> parts, std::string_view working_folder);

// "/a/b" -> "/a", "a" -> ".", "/" -> "/".
std::string path_parent(std::string_view path);

// The last component of the normalised path; nothing for "/", "." or "..".
std::optional<std::string> path_file_name(std::string_view path);

// The file name's extension without its dot ("a/b.tar.gz" -> "gz"); nothing
// when the name has none (a leading dot starts a name, not an extension).
std::optional<std::string> path_extension(std::string_view path);

// The absolute local path a "file:" URI names ("file:///a%20b" -> "/a b"),
// percent-decoded and normalised; nothing for another scheme, another host
// than "localhost", a relative path, a bad escape or an encoded NUL.
std::optional<std::string> local_path_of_file_uri(std::string_view uri);

}  // namespace platform
