#include "platform/graphics_stack.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "support/environment.hpp"

namespace platform {

namespace {

bool truthy(const std::optional<std::string>& value) {
    return value && (*value == "1" || *value == "true" || *value == "yes");
}

bool has_word(const std::string& list, std::string_view word) {
    std::size_t at = 0;
    while ((at = list.find(word, at)) != std::string::npos) {
        const bool starts = at == 0 || list[at - 1] == ' ';
        const bool ends = at + word.size() == list.size() || list[at + word.size()] == ' ';
        if (starts && ends) return true;
        at += word.size();
    }
    return false;
}

std::optional<std::vector<EglDevice>> egl_devices() {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (client == nullptr || !has_word(client, "EGL_EXT_device_enumeration")) return std::nullopt;
    auto query_devices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
    auto query_string = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(eglGetProcAddress("eglQueryDeviceStringEXT"));
    if (query_devices == nullptr || query_string == nullptr) return std::nullopt;
    EGLDeviceEXT found[16];
    EGLint count = 0;
    if (!query_devices(16, found, &count)) return std::nullopt;
    std::vector<EglDevice> devices;
    for (EGLint i = 0; i < count; ++i) {
        EglDevice device;
        if (const char* ext = query_string(found[i], EGL_EXTENSIONS)) device.extensions = ext;
        if (has_word(device.extensions, "EGL_EXT_device_drm"))
            device.has_drm_file = query_string(found[i], EGL_DRM_DEVICE_FILE_EXT) != nullptr;
        devices.push_back(std::move(device));
    }
    return devices;
}

}  // namespace

GlStackReading read_gl_stack(const std::function<std::optional<std::string>(std::string_view)>& env,
                             const std::optional<std::vector<EglDevice>>& devices) {
    if (truthy(env("LIBGL_ALWAYS_SOFTWARE"))) return {GlStack::SoftwareOnly, "LIBGL_ALWAYS_SOFTWARE is set"};
    if (const auto driver = env("GALLIUM_DRIVER"); driver && (*driver == "llvmpipe" || *driver == "softpipe"))
        return {GlStack::SoftwareOnly, "GALLIUM_DRIVER is " + *driver};
    if (!devices) return {GlStack::Unknown, "no EGL device query"};
    if (devices->empty()) return {GlStack::SoftwareOnly, "EGL lists no device"};
    for (const auto& device : *devices)
        if (device.has_drm_file || has_word(device.extensions, "EGL_NV_device_cuda"))
            return {GlStack::Hardware, "EGL lists a hardware device"};
    return {GlStack::SoftwareOnly, "EGL lists only a software device"};
}

GlStackReading probe_gl_stack() { return read_gl_stack(vexa::environment_value, egl_devices()); }

}  // namespace platform
