// Where a saved download or printed file goes: a plain file name made from
// what the page suggested, and the first free name for it in a folder
// ("report.csv", then "report (1).csv", ...), so nothing is overwritten.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The last path part of `suggested` with control characters, slashes and
// leading dots removed; `fallback` when nothing is left.
std::string safe_file_name(std::string_view suggested, std::string_view fallback);

// `folder` + "/" + the first of name, "stem (1).ext", "stem (2).ext", ...
// for which `taken` is false (empty after 10000 tries). `taken` may claim
// the name as it answers (create the file exclusively), so that two saves
// close together never pick the same one.
std::string free_file_path(const std::string& folder, const std::string& name,
                           const std::function<bool(const std::string&)>& taken);

}  // namespace platform
