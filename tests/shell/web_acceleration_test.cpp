/*
 * Checks how the policy for accelerated compositing is chosen from environment variables and a
 * probe of the GL stack. Both inputs are passed in as callables, so each row supplies its own
 * environment and probe result, and the test needs neither real variables nor a GPU. The policy,
 * the log line and the number of probes are checked together.
 */
#include "shell/web_acceleration.hpp"

#include <gtest/gtest.h>
#include <map>

namespace vexa::shell {
namespace {

using platform::GlStack;
using platform::HardwareAcceleration;

TEST(WebAcceleration, TheEnvironmentsAskWinsThenASoftwareStackTurnsCompositingOff) {
    struct Case {
        std::map<std::string, std::string> env;
        GlStack stack;
        HardwareAcceleration policy;
        const char* line;
    };
    // VEXA_HARDWARE_ACCELERATION beats the WebKit variable, and an unrecognised value such as
    // "maybe" counts as no ask. The WebKit variable disables, so its "0" means On and its "1"
    // means Off. Without an ask, only a software-only stack turns compositing off; an unknown one
    // is left to the engine.
    const Case cases[] = {
        {{},
         GlStack::SoftwareOnly,
         HardwareAcceleration::Off,
         "Web views: accelerated compositing off (software-only GL: probe says so)."},
        {{},
         GlStack::Hardware,
         HardwareAcceleration::Engine,
         "Web views: accelerated compositing as the engine chooses (probe says so)."},
        {{},
         GlStack::Unknown,
         HardwareAcceleration::Engine,
         "Web views: accelerated compositing as the engine chooses (probe says so)."},
        {{{"WEBKIT_DISABLE_COMPOSITING_MODE", "0"}},
         GlStack::SoftwareOnly,
         HardwareAcceleration::On,
         "Web views: accelerated compositing on (asked by WEBKIT_DISABLE_COMPOSITING_MODE=0)."},
        {{{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
         GlStack::Hardware,
         HardwareAcceleration::Off,
         "Web views: accelerated compositing off (asked by WEBKIT_DISABLE_COMPOSITING_MODE=1)."},
        {{{"WEBKIT_DISABLE_COMPOSITING_MODE", ""}},
         GlStack::Hardware,
         HardwareAcceleration::Off,
         "Web views: accelerated compositing off (asked by WEBKIT_DISABLE_COMPOSITING_MODE=)."},
        {{{"VEXA_HARDWARE_ACCELERATION", "on"}, {"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}},
         GlStack::SoftwareOnly,
         HardwareAcceleration::On,
         "Web views: accelerated compositing on (asked by VEXA_HARDWARE_ACCELERATION=on)."},
        {{{"VEXA_HARDWARE_ACCELERATION", "off"}},
         GlStack::Hardware,
         HardwareAcceleration::Off,
         "Web views: accelerated compositing off (asked by VEXA_HARDWARE_ACCELERATION=off)."},
        {{{"VEXA_HARDWARE_ACCELERATION", "maybe"}},
         GlStack::Hardware,
         HardwareAcceleration::Engine,
         "Web views: accelerated compositing as the engine chooses (probe says so)."},
    };
    for (const auto& c : cases) {
        int probes = 0;
        const auto chosen = choose_web_acceleration(
            [&](std::string_view name) -> std::optional<std::string> {
                // Answers from the row's map alone; an absent name gives nullopt, which differs
                // from a variable set to an empty value.
                const auto found = c.env.find(std::string(name));
                return found == c.env.end() ? std::nullopt : std::optional<std::string>(found->second);
            },
            [&] {
                ++probes;
                return platform::GlStackReading{c.stack, "probe says so"};
            });
        EXPECT_EQ(chosen.policy, c.policy) << c.line;
        EXPECT_EQ(chosen.log_line, c.line);
        // The expected count is read from the expected line: "asked by" means the environment
        // decided and the probe must not run, otherwise it runs exactly once.
        EXPECT_EQ(probes, std::string(c.line).find("asked by") == std::string::npos ? 1 : 0) << "only without an ask";
    }
}

}  // namespace
}  // namespace vexa::shell
