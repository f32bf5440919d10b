#include "platform/other_x_client.hpp"

#include <X11/Xlib.h>
#include "x11/tolerant_display.hpp"

namespace platform_test {

struct OtherXClient::Impl {
    Display* display = nullptr;
};

OtherXClient::OtherXClient() : impl_(std::make_unique<Impl>()) { impl_->display = vexa::test::open_tolerant_display(); }

OtherXClient::~OtherXClient() {
    if (impl_->display) XCloseDisplay(impl_->display);
}

bool OtherXClient::connected() const { return impl_->display != nullptr; }

bool OtherXClient::grab_ctrl_shift(const char* keysym_name) {
    if (!impl_->display) return false;
    const KeyCode key = XKeysymToKeycode(impl_->display, XStringToKeysym(keysym_name));
    XGrabKey(impl_->display, key, ShiftMask | ControlMask, DefaultRootWindow(impl_->display), False, GrabModeAsync,
             GrabModeAsync);
    XSync(impl_->display, False);
    return key != 0;
}

}  // namespace platform_test
