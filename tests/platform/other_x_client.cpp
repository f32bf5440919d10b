#include "platform/other_x_client.hpp"

#include <X11/Xlib.h>
#include "x11/tolerant_display.hpp"

namespace platform_test {

struct OtherXClient::Impl {
    Display* display = nullptr;
    Window cover = 0;
};

OtherXClient::OtherXClient() : impl_(std::make_unique<Impl>()) { impl_->display = vexa::test::open_tolerant_display(); }

OtherXClient::~OtherXClient() {
    uncover_screen();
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

bool OtherXClient::cover_screen() {
    if (!impl_->display || impl_->cover) return false;
    Display* d = impl_->display;
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(d, screen);
    impl_->cover = XCreateWindow(d, RootWindow(d, screen), 0, 0, static_cast<unsigned>(DisplayWidth(d, screen)),
                                 static_cast<unsigned>(DisplayHeight(d, screen)), 0, CopyFromParent, InputOutput,
                                 CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(d, impl_->cover);
    XSync(d, False);
    return impl_->cover != 0;
}

void OtherXClient::uncover_screen() {
    if (!impl_->display || !impl_->cover) return;
    XDestroyWindow(impl_->display, impl_->cover);
    XSync(impl_->display, False);
    impl_->cover = 0;
}

bool OtherXClient::forget_gl_visuals() {
    if (!impl_->display) return false;
    XDeleteProperty(impl_->display, DefaultRootWindow(impl_->display),
                    XInternAtom(impl_->display, "GDK_VISUALS", False));
    XSync(impl_->display, False);
    return true;
}

}  // namespace platform_test
