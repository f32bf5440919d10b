#include "platform/graphics_stack.hpp"

#include <gtest/gtest.h>
#include <map>

namespace platform {
namespace {

using Env = std::map<std::string, std::string>;

GlStackReading read(const Env& env, const std::optional<std::vector<EglDevice>>& devices) {
    return read_gl_stack(
        [&](std::string_view name) -> std::optional<std::string> {
            const auto found = env.find(std::string(name));
            return found == env.end() ? std::nullopt : std::optional<std::string>(found->second);
        },
        devices);
}

const EglDevice kSoftware{"EGL_MESA_device_software EGL_EXT_device_drm_render_node", false};
const EglDevice kGpu{"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", true};
const EglDevice kNvidia{"EGL_NV_device_cuda EGL_EXT_device_drm", false};

TEST(GlStack, SoftwareOnlyWhenForcedOrWhenEglKnowsNoHardwareDevice) {
    struct Case {
        Env env;
        std::optional<std::vector<EglDevice>> devices;
        GlStack stack;
        const char* evidence;
    };
    const Case cases[] = {
        {{}, std::vector<EglDevice>{kSoftware}, GlStack::SoftwareOnly, "EGL lists only a software device"},
        {{}, std::vector<EglDevice>{}, GlStack::SoftwareOnly, "EGL lists no device"},
        {{}, std::vector<EglDevice>{kSoftware, kGpu}, GlStack::Hardware, "EGL lists a hardware device"},
        {{}, std::vector<EglDevice>{kNvidia}, GlStack::Hardware, "EGL lists a hardware device"},
        {{}, std::nullopt, GlStack::Unknown, "no EGL device query"},
        {{{"LIBGL_ALWAYS_SOFTWARE", "1"}},
         std::vector<EglDevice>{kGpu},
         GlStack::SoftwareOnly,
         "LIBGL_ALWAYS_SOFTWARE is set"},
        {{{"LIBGL_ALWAYS_SOFTWARE", "0"}},
         std::vector<EglDevice>{kGpu},
         GlStack::Hardware,
         "EGL lists a hardware device"},
        {{{"GALLIUM_DRIVER", "llvmpipe"}},
         std::vector<EglDevice>{kGpu},
         GlStack::SoftwareOnly,
         "GALLIUM_DRIVER is llvmpipe"},
        {{{"GALLIUM_DRIVER", "softpipe"}}, std::nullopt, GlStack::SoftwareOnly, "GALLIUM_DRIVER is softpipe"},
        {{{"GALLIUM_DRIVER", "radeonsi"}},
         std::vector<EglDevice>{kGpu},
         GlStack::Hardware,
         "EGL lists a hardware device"},
    };
    for (const auto& c : cases) {
        const auto reading = read(c.env, c.devices);
        EXPECT_EQ(reading.stack, c.stack) << c.evidence;
        EXPECT_EQ(reading.evidence, c.evidence);
    }
}

TEST(GlStack, TheProbeOfThisMachineAnswers) { EXPECT_FALSE(probe_gl_stack().evidence.empty()); }

}  // namespace
}  // namespace platform
