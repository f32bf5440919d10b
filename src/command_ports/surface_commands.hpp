// What the page commands need of the surfaces: present, hide or toggle one
// window by its label, and size the ones whose pages size them. Called on the
// UI thread; a failure's message reaches the page unchanged.
#pragma once

#include <optional>
#include <string>

#include "support/result.hpp"

namespace vexa::commands {

class SurfaceCommands {
public:
    virtual ~SurfaceCommands() = default;

    virtual Result<void> show_main_window() = 0;
    virtual Result<void> open_detached_cockpit() = 0;
    virtual Result<void> hide_detached_cockpit() = 0;
    virtual Result<void> toggle_detached_cockpit() = 0;
    virtual Result<void> open_mini_cockpit() = 0;
    virtual Result<void> hide_mini_cockpit() = 0;
    virtual Result<void> open_halo_cockpit() = 0;
    virtual Result<void> hide_halo_cockpit() = 0;
    virtual Result<void> toggle_halo_cockpit() = 0;
    virtual Result<void> open_ghost_window() = 0;
    virtual Result<void> hide_ghost_window() = 0;
    virtual Result<void> open_detached_assistant() = 0;
    virtual Result<void> hide_detached_assistant() = 0;

    // Geometry, in logical pixels; a window that does not exist is success.
    virtual Result<void> resize_cockpit(std::optional<double> width, double height,
                                        const std::optional<std::string>& placement) = 0;
    virtual Result<void> resize_mini_cockpit(double width) = 0;
    virtual Result<void> resize_assistant(double height) = 0;
    // Applies a saved pin to the cockpit window when it exists (always on
    // top, then its fixed size); nothing when it does not.
    virtual Result<void> apply_cockpit_pinned(bool pinned) = 0;
};

}  // namespace vexa::commands
