/*
 * Lists the places where the packaged backend may lie, drops those that are not regular files, and
 * picks one to start. List order is preference order, so the first survivor wins, unless the
 * process-wide flag for a failed one-folder start moves the choice to the first single-file
 * survivor. The searched paths are kept beside the survivors so that a failed search can name each
 * place it looked. The disk is read again on each call; no result is kept between calls.
 */
#include "backend/sidecar_resolution.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <cstdlib>

#include "app_state/launcher_log_sink.hpp"
#include "app_state/process_flags.hpp"

namespace vexa::backend {

namespace {
constexpr const char* kExecutable = "vexa-backend";
constexpr const char* kOneDirFolder = "vexa-backend-onedir";
constexpr const char* kBinaries = "binaries";
}  // namespace

std::string_view layout_name(SidecarLayout layout) { return layout == SidecarLayout::OneDir ? "OneDir" : "OneFile"; }

Result<SidecarSearchRoots> default_search_roots() {
    std::error_code ec;
    // Linux appends " (deleted)" to this link's text once the running file has been replaced on
    // disk. Only the parent folder is used below, so that suffix does no harm.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(os_error("readlink /proc/self/exe", ec.value()));
    SidecarSearchRoots roots;
    roots.resource_dir = self.parent_path();
    roots.executable_dir = self.parent_path();
    return roots;
}

std::string target_triple() {
    const char* value = std::getenv("TARGET");
    return value != nullptr ? std::string(value) : std::string(kDefaultTargetTriple);
}

std::vector<SidecarCandidate> keep_regular_files(std::vector<SidecarCandidate> candidates) {
    std::erase_if(candidates, [](const SidecarCandidate& c) {
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file stays. A dangling link, a
        // folder or a path that cannot be examined is dropped without an error.
        return ::stat(c.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
    });
    return candidates;
}

CandidatePaths sidecar_candidate_paths(const SidecarSearchRoots& roots) {
    // With TARGET unset this is "vexa-backend-x86_64-unknown-linux-gnu"; with TARGET set but empty
    // it is "vexa-backend-".
    const std::string with_triple = std::string(kExecutable) + "-" + target_triple();
    const auto& r = roots.resource_dir;
    std::vector<SidecarCandidate> list{{SidecarLayout::OneDir, r / kOneDirFolder / kExecutable}};
    // Seven candidates with an executable folder, five without. When both roots are the same
    // folder, as by default, the two paths added here appear again below, so both lists can hold
    // duplicates.
    if (roots.executable_dir) {
        list.push_back({SidecarLayout::OneFile, *roots.executable_dir / kExecutable});
        list.push_back({SidecarLayout::OneFile, *roots.executable_dir / with_triple});
    }
    list.push_back({SidecarLayout::OneFile, r / kExecutable});
    list.push_back({SidecarLayout::OneFile, r / with_triple});
    list.push_back({SidecarLayout::OneFile, r / kBinaries / kExecutable});
    list.push_back({SidecarLayout::OneFile, r / kBinaries / with_triple});
    CandidatePaths out;
    // Must run before the next step, which moves the list away.
    for (const auto& c : list) out.searched.push_back(c.path);
    out.kept = keep_regular_files(std::move(list));
    return out;
}

Result<SidecarCandidate> resolve_backend_sidecar(const SidecarSearchRoots& roots) {
    auto paths = sidecar_candidate_paths(roots);
    std::optional<SidecarCandidate> choice;
    if (app_state::is_set(app_state::ONEDIR_SIDECAR_FAILED)) {
        for (const auto& c : paths.kept) {
            if (c.layout == SidecarLayout::OneFile) {
                choice = c;
                break;
            }
        }
    }
    // Also reached when the flag is set but no single-file sidecar exists: the one-folder layout
    // is then tried again rather than failing.
    if (!choice && !paths.kept.empty()) choice = paths.kept.front();
    if (choice) {
        app_state::launcher_log("Resolved packaged backend sidecar (" + std::string(layout_name(choice->layout)) +
                                "): " + choice->path.string());
        return *choice;
    }
    std::string joined;
    for (const auto& p : paths.searched) {
        if (!joined.empty()) joined += "; ";
        joined += p.string();
    }
    std::string message = "Packaged backend sidecar not found. Checked: " + joined;
    app_state::launcher_log(message);
    return fail(ErrorKind::Other, message);
}

std::vector<std::filesystem::path> existing_sidecar_candidates(const SidecarSearchRoots& roots) {
    std::vector<std::filesystem::path> out;
    for (const auto& c : sidecar_candidate_paths(roots).kept) out.push_back(c.path);
    return out;
}

}  // namespace vexa::backend
