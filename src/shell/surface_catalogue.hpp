// The six surfaces: label, page, title, the window settings they are built
// with and the start-up script that gives each page the API base, the local
// token and the flags saying which surface it is. Placement on a monitor is
// in surface_geometry.hpp; building and showing in surfaces.hpp.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/window.hpp"

namespace vexa::shell {

enum class Surface { Main, Cockpit, MiniCockpit, Halo, Ghost, Assistant };

struct SurfaceSpec {
    Surface surface;
    std::string_view label;
    std::string_view page;  // app path
    std::string_view title;
    bool decorations = false;
    bool resizable = false;
    bool always_on_top = true;  // the cockpit's follows its stored pin instead
    bool taskbar = false;
    platform::LogicalSize inner_size;
    std::optional<platform::LogicalSize> min_size;
    std::optional<platform::LogicalSize> max_size;
};

std::span<const SurfaceSpec> surface_catalogue();
const SurfaceSpec& surface_spec(Surface surface);
std::optional<Surface> surface_for_label(std::string_view label);

// The window options from the catalogue alone: settings, size, page and
// title; main also gets its dark theme and background. Position, script,
// visibility and navigation handler are the caller's.
platform::WindowOptions base_window_options(Surface surface);

// A JavaScript double-quoted string literal: quote, backslash and control
// characters escaped.
std::string js_string_literal(std::string_view text);

// The surface's start-up script: the API base, its flags, then the token
// line (left out when the token is empty). The mini cockpit shares the
// cockpit's.
std::string surface_init_script(Surface surface, std::string_view api_base, std::string_view token);

inline constexpr std::string_view kSurfaceBootedFlag = "__VEXA_SURFACE_BOOTED__";
// Reloads the page when it never finished booting.
std::string reload_watchdog_script();

}  // namespace vexa::shell
