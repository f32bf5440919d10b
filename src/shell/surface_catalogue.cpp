/*
 * Keeps one table row per surface and derives the rest from it: lookups by enum or label, the
 * window options, and the script that tells a page which surface it is. Text placed in that script
 * goes through the string escaper, so quotes or line breaks cannot end the literal early.
 */
#include "shell/surface_catalogue.hpp"

#include <array>
#include <cstdio>

namespace vexa::shell {

namespace {

using platform::LogicalSize;

// Rows must stay in enum order, because surface_spec() uses the enum value as the index: Halo is 3
// and has to be the fourth row. The four booleans are decorations, resizable, always_on_top and
// taskbar, so Halo's false, true, true, false is a frameless, resizable window kept on top and off
// the taskbar.
constexpr std::array<SurfaceSpec, 6> kCatalogue{{
    {Surface::Main,
     "main",
     "/index.html",
     "Vexa-Monitor",
     true,
     true,
     false,
     true,
     {1600, 980},
     std::nullopt,
     std::nullopt},
    {Surface::Cockpit,
     "cockpit",
     "/cockpit.html",
     "Vexa Cockpit",
     false,
     false,
     true,
     false,
     {760, 430},
     std::nullopt,
     std::nullopt},
    {Surface::MiniCockpit,
     "cockpit-mini",
     "/cockpit-mini.html",
     "Vexa Mini",
     false,
     false,
     true,
     false,
     {540, 56},
     std::nullopt,
     std::nullopt},
    {Surface::Halo,
     "halo",
     "/halo.html",
     "Vexa HALO",
     false,
     true,
     true,
     false,
     {240, 240},
     LogicalSize{100, 100},
     LogicalSize{400, 400}},
    {Surface::Ghost,
     "ghost",
     "/ghost.html",
     "Vexa Ghost",
     false,
     false,
     true,
     false,
     {260, 180},
     std::nullopt,
     std::nullopt},
    {Surface::Assistant,
     "assistant",
     "/assistant.html",
     "Vexa Assistant",
     false,
     true,
     true,
     false,
     {380, 460},
     LogicalSize{340, 220},
     LogicalSize{720, 720}},
}};

// Each text starts with a space because it is appended right after the API base statement. Halo
// and Ghost also raise the cockpit flag, so a page must test their own flag first to tell them
// apart.
std::string_view flags_of(Surface surface) {
    switch (surface) {
        case Surface::Main: return "";
        case Surface::Cockpit:
        case Surface::MiniCockpit: return " window.__VEXA_COCKPIT_WINDOW__ = true;";
        case Surface::Halo: return " window.__VEXA_HALO_WINDOW__ = true; window.__VEXA_COCKPIT_WINDOW__ = true;";
        case Surface::Ghost: return " window.__VEXA_GHOST_WINDOW__ = true; window.__VEXA_COCKPIT_WINDOW__ = true;";
        case Surface::Assistant: return " window.__VEXA_ASSISTANT_WINDOW__ = true;";
    }
    // Reached only by a value outside the enum.
    return "";
}

}  // namespace

std::span<const SurfaceSpec> surface_catalogue() { return kCatalogue; }

const SurfaceSpec& surface_spec(Surface surface) { return kCatalogue[static_cast<std::size_t>(surface)]; }

// The match is exact and case-sensitive: "halo" finds Halo, "Halo" finds nothing.
std::optional<Surface> surface_for_label(std::string_view label) {
    for (const auto& spec : kCatalogue)
        if (spec.label == label) return spec.surface;
    return std::nullopt;
}

platform::WindowOptions base_window_options(Surface surface) {
    const SurfaceSpec& spec = surface_spec(surface);
    platform::WindowOptions o;
    o.label = std::string(spec.label);
    o.url = std::string(spec.page);
    o.title = std::string(spec.title);
    o.decorations = spec.decorations;
    o.resizable = spec.resizable;
    o.always_on_top = spec.always_on_top;
    // The catalogue says whether to appear in the taskbar and the option says whether to stay out,
    // hence the negation.
    o.skip_taskbar = !spec.taskbar;
    o.inner_size = spec.inner_size;
    o.min_inner_size = spec.min_size;
    o.max_inner_size = spec.max_size;
    // Only main is opaque; the others are see-through and drop the window shadow.
    if (surface == Surface::Main) {
        o.dark_theme = true;
        o.background = platform::Rgba{11, 8, 24, 255};
    } else {
        o.transparent = true;
        o.shadow = false;
    }
    return o;
}

std::string js_string_literal(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xE2 is negative and would pass the test for
        // control characters below; as unsigned it is copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20 || u == 0x7f) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", u);
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    // U+2028 and U+2029 end a line inside a script on older engines; escape them too.
    for (std::size_t at = 0; (at = out.find("\xe2\x80\xa8", at)) != std::string::npos;) out.replace(at, 3, "\\u2028");
    // The search resumes at the replacement, which is plain ASCII and cannot match again, so the
    // loop ends.
    for (std::size_t at = 0; (at = out.find("\xe2\x80\xa9", at)) != std::string::npos;) out.replace(at, 3, "\\u2029");
    out += '"';
    return out;
}

std::string surface_init_script(Surface surface, std::string_view api_base, std::string_view token) {
    std::string script = "window.__VEXA_API_BASE = " + js_string_literal(api_base) + ";";
    script += flags_of(surface);
    // With no token the property stays undefined rather than becoming an empty string.
    if (!token.empty()) script += " window.__VEXA_LOCAL_TOKEN = " + js_string_literal(token) + ";";
    return script;
}

// The flag is tested the moment the script runs, so running it too early reloads a page that is
// still loading. A page has to set the flag itself once it is up.
std::string reload_watchdog_script() {
    return "if (!window." + std::string(kSurfaceBootedFlag) + ") { window.location.reload(); }";
}

}  // namespace vexa::shell
