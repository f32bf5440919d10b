// Path text without touching the file system.
#pragma once

#include <string>
#include <string_view>

namespace vexa {

// The folder part of a path: "/a/b/c" -> "/a/b", "/c" -> "/", "c" -> ".".
std::string parent_folder(std::string_view path);

}  // namespace vexa
