// Plain records shared by every part of the framework: geometry in both unit
// systems, pixel images, and the result type. Positions and sizes that come
// from the windowing system are physical pixels; the values a caller sets are
// logical pixels (physical = logical * scale factor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/result.hpp"

namespace platform {

using vexa::Error;
using vexa::ErrorKind;
using vexa::Result;

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct Rgba {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};

// Straight (not premultiplied) RGBA, row by row from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
};

// A monitor as the windowing system reports it: the whole rectangle and the
// work area (without panels), both physical, and its integer scale factor.
struct Monitor {
    std::string name;
    PhysicalPosition position;
    PhysicalSize size;
    PhysicalPosition work_position;
    PhysicalSize work_size;
    double scale_factor = 1.0;
};

}  // namespace platform
