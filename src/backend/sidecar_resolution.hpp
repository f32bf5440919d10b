// Where the packaged backend may lie and which one to start. The one-folder
// layout wins until it has failed once in this process; from then on a
// single-file sidecar is preferred when the bundle carries one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.hpp"

namespace vexa::backend {

enum class SidecarLayout { OneDir, OneFile };
std::string_view layout_name(SidecarLayout layout);  // "OneDir" / "OneFile"

struct SidecarCandidate {
    SidecarLayout layout;
    std::filesystem::path path;
};

// The two base folders of the search: the resource folder, and the folder of
// the running shell executable when it is known. Both default to the
// shell's own folder; tests point them at a temporary bundle.
struct SidecarSearchRoots {
    std::filesystem::path resource_dir;
    std::optional<std::filesystem::path> executable_dir;
};
Result<SidecarSearchRoots> default_search_roots();

inline constexpr std::string_view kDefaultTargetTriple = "x86_64-unknown-linux-gnu";
// TARGET from the environment when set (even empty), else the default.
std::string target_triple();

struct CandidatePaths {
    std::vector<SidecarCandidate> kept;           // regular files, in list order
    std::vector<std::filesystem::path> searched;  // every candidate, in list order
};
CandidatePaths sidecar_candidate_paths(const SidecarSearchRoots& roots);
std::vector<SidecarCandidate> keep_regular_files(std::vector<SidecarCandidate> candidates);

// Logs the choice; fails with "Packaged backend sidecar not found. Checked: {paths}".
Result<SidecarCandidate> resolve_backend_sidecar(const SidecarSearchRoots& roots);
std::vector<std::filesystem::path> existing_sidecar_candidates(const SidecarSearchRoots& roots);

}  // namespace vexa::backend
