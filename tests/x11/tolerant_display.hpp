// Test-side X connections. The windows the tests look at come and go under
// them (a surface hidden or destroyed between listing and reading it), and
// Xlib's default error handler ends the whole test process on such a
// BadWindow; these helpers treat a vanished window as not found instead.
#pragma once

#include <X11/Xlib.h>

namespace vexa::test {

inline int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// XOpenDisplay(nullptr) with the process's X error handler set to ignore errors.
inline Display* open_tolerant_display() {
    XSetErrorHandler(ignore_x_error);
    return XOpenDisplay(nullptr);
}

}  // namespace vexa::test
