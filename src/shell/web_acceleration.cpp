/*
 * Picks the web views' acceleration policy by asking sources in order and stopping at the first
 * answer: the shell's own variable, the engine's variable, then the graphics probe. Environment
 * and probe come in as functions, and each result carries a log line naming its reason.
 */
#include "shell/web_acceleration.hpp"

namespace vexa::shell {

namespace {

using platform::HardwareAcceleration;

WebAcceleration asked(HardwareAcceleration policy, const std::string& setting) {
    const char* state = policy == HardwareAcceleration::On ? "on" : "off";
    return {policy, std::string("Web views: accelerated compositing ") + state + " (asked by " + setting + ")."};
}

}  // namespace

WebAcceleration choose_web_acceleration(const std::function<std::optional<std::string>(std::string_view)>& env,
                                        const std::function<platform::GlStackReading()>& probe) {
    // Only the exact words count: "ON" or an empty value is treated as unset and falls through to
    // the engine's variable.
    if (const auto own = env(kHardwareAccelerationEnv); own && (*own == "on" || *own == "off"))
        return asked(*own == "on" ? HardwareAcceleration::On : HardwareAcceleration::Off,
                     std::string(kHardwareAccelerationEnv) + "=" + *own);
    // The variable disables, so the sense is reversed: "0" gives On, while "1" gives Off.
    if (const auto engine = env("WEBKIT_DISABLE_COMPOSITING_MODE"))
        return asked(*engine == "0" ? HardwareAcceleration::On : HardwareAcceleration::Off,
                     "WEBKIT_DISABLE_COMPOSITING_MODE=" + *engine);
    const platform::GlStackReading reading = probe();
    if (reading.stack == platform::GlStack::SoftwareOnly)
        return {HardwareAcceleration::Off,
                "Web views: accelerated compositing off (software-only GL: " + reading.evidence + ")."};
    return {HardwareAcceleration::Engine,
            "Web views: accelerated compositing as the engine chooses (" + reading.evidence + ")."};
}

}  // namespace vexa::shell
