// What the machine's GL stack can do for the web views, read without
// creating a GL context: the Mesa variables that force a software renderer,
// then the EGL device list. Every hardware renderer drives a DRM device (or,
// for NVIDIA's driver, a CUDA device), which its EGL device names; Mesa's
// software renderers (llvmpipe, softpipe) appear only as a device marked
// EGL_MESA_device_software. Creating a context to read GL_RENDERER instead
// would load the whole driver (for llvmpipe about 150 ms and 50 MB here).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class GlStack { Hardware, SoftwareOnly, Unknown };

struct GlStackReading {
    GlStack stack = GlStack::Unknown;
    std::string evidence;  // what the reading rests on, for a log line
};

// One EGL device as the device query describes it.
struct EglDevice {
    std::string extensions;  // the device's extension string
    bool has_drm_file = false;
};

// The decision from its inputs: the environment (name -> value, nullopt when
// unset) and the EGL device list (nullopt when the query is unavailable).
GlStackReading read_gl_stack(const std::function<std::optional<std::string>(std::string_view)>& env,
                             const std::optional<std::vector<EglDevice>>& devices);

// This process's environment and EGL devices.
GlStackReading probe_gl_stack();

}  // namespace platform
