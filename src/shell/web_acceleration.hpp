// How the shell sets its web views' hardware acceleration. What the user's
// environment asks wins: VEXA_HARDWARE_ACCELERATION "on" or "off", else
// WEBKIT_DISABLE_COMPOSITING_MODE ("0" asks for compositing, any other value,
// even an empty one, for none, as the engine reads it). Without an ask, a software-only GL stack
// (llvmpipe and the like) gets no accelerated compositing: there every layer
// would be rasterised and then composited again on the CPU, which cost the
// web process several cores for a page with a small animation. Otherwise the
// engine chooses.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "platform/graphics_stack.hpp"

namespace vexa::shell {

inline constexpr const char* kHardwareAccelerationEnv = "VEXA_HARDWARE_ACCELERATION";

struct WebAcceleration {
    platform::HardwareAcceleration policy = platform::HardwareAcceleration::Engine;
    std::string log_line;  // "Web views: ..." for the launcher log
};

// `probe` is asked only when the environment asks nothing.
WebAcceleration choose_web_acceleration(const std::function<std::optional<std::string>(std::string_view)>& env,
                                        const std::function<platform::GlStackReading()>& probe);

}  // namespace vexa::shell
