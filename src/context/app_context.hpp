// The shell's whole configuration, fixed at build time and built once before
// anything else runs: identity, version, package information, the default
// window icon, the page bundle and the per-window grants. Read-only after
// build_app_context returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context/embedded_assets.hpp"

namespace vexa::context {

struct SemanticVersion {
    int major = 0, minor = 0, patch = 0;
};

struct Configuration {
    std::string product_name;
    std::string version_text;
    SemanticVersion version;
    std::string identifier;
    std::string dev_server_url;     // "http://127.0.0.1:5173/"
    std::string dev_server_origin;  // "http://127.0.0.1:5173"
    std::string frontend_dist;      // "../dist"
    std::vector<std::string> bundle_icons;
    std::vector<std::string> external_bins;  // the backend sidecar declaration
};

struct PackageInfo {
    std::string name, version, authors, description, package_name;
};

struct RgbaIcon {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // row by row from the top
};

struct ApplicationContext {
    Configuration config;
    PackageInfo package;
    RgbaIcon default_icon;
    EmbeddedAssets assets;
};

// Takes the page bundle by value (it is moved into the context) and the
// identifier this executable was built with.
ApplicationContext build_app_context(EmbeddedAssets assets, std::string_view identifier);

// The 32x32 default window icon: a dark navy rounded square with transparent
// corners, a light grey wedge rising to the upper right and amber strokes.
RgbaIcon default_window_icon();

}  // namespace vexa::context
