/*
 * Assembles the context from constants and two inputs, the page bundle and the identifier. The
 * default icon is painted in memory, so no image file has to be found or decoded at startup. Its
 * layers go down in order at each pixel, a later colour replacing the earlier one.
 */
#include "context/app_context.hpp"

#include <cmath>

namespace vexa::context {

namespace {

// Does no bounds check: x and y must lie inside the icon and rgba must already have its full size.
// In a 32 wide icon, pixel (1, 1) starts at byte (32 + 1) * 4 = 132.
void put(RgbaIcon& icon, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    const std::size_t i = (static_cast<std::size_t>(y) * icon.width + x) * 4;
    icon.rgba[i] = r;
    icon.rgba[i + 1] = g;
    icon.rgba[i + 2] = b;
    icon.rgba[i + 3] = a;
}

// Measures the distance to the nearest point of the inner square. With size 32 and radius 6 that
// square spans 6 to 25: (0, 0) gives 36 + 36 = 72, above 36, so it is outside, while (6, 0) gives
// exactly 36 and is inside.
bool inside_rounded_square(int x, int y, int size, int radius) {
    const auto clamp = [&](int v) { return v < radius ? radius : (v > size - 1 - radius ? size - 1 - radius : v); };
    const int cx = clamp(x), cy = clamp(y);
    const int dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

}  // namespace

RgbaIcon default_window_icon() {
    constexpr int kSize = 32;
    RgbaIcon icon{kSize, kSize, std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (!inside_rounded_square(x, y, kSize, 6)) continue;  // transparent corners
            put(icon, x, y, 0x0b, 0x16, 0x2e, 0xff);               // navy
            // Grey wedge rising from the lower left to the upper right.
            const int rise = (kSize - 1 - y);
            // Row 25 has rise 6 and fills x from 8 to 19; row 8 has rise 23 and fills x from 25 to
            // 31.
            if (y >= 8 && y <= 25 && x >= 6 && rise <= x - 2 && rise >= (x - 6) / 2)
                put(icon, x, y, 0xcb, 0xd5, 0xe1, 0xff);
            // Two amber diagonal strokes.
            const int d = x + y;
            // A constant x + y is a diagonal, and two neighbouring sums make each stroke two
            // pixels wide.
            if ((d == 30 || d == 31 || d == 36 || d == 37) && x >= 12 && x <= 27 && y >= 6)
                put(icon, x, y, 0xf5, 0x9e, 0x0b, 0xff);
        }
    }
    return icon;
}

// The version appears as text, as numbers and in the package, so a change must touch all three.
ApplicationContext build_app_context(EmbeddedAssets assets, std::string_view identifier) {
    ApplicationContext ctx;
    ctx.config.product_name = "Vexa-Monitor";
    ctx.config.version_text = "0.2.1";
    ctx.config.version = {0, 2, 1};
    ctx.config.identifier = std::string(identifier);
    ctx.config.dev_server_url = "http://127.0.0.1:5173/";
    ctx.config.dev_server_origin = "http://127.0.0.1:5173";
    ctx.config.frontend_dist = "../dist";
    ctx.config.bundle_icons = {"icons/icon.png", "icons/icon.icns", "icons/icon.ico"};
    ctx.config.external_bins = {"binaries/vexa-backend"};
    ctx.package = {"Vexa-Monitor", "0.2.1", "", "Vexa-Monitor desktop shell", "vexa-monitor-desktop"};
    ctx.default_icon = default_window_icon();
    ctx.assets = std::move(assets);
    return ctx;
}

}  // namespace vexa::context
