/*
 * Looks at the X server from outside the shell by walking the root window's direct children. Both
 * queries open their own connection, skip windows that are not viewable, and free the child list
 * and close the connection before returning, so no state is kept between calls and each can be
 * polled.
 */
#include "shell/surfaces_x11.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include "x11/tolerant_display.hpp"

namespace vexa::shell::test {

std::optional<WindowRect> mapped_window_rect(const std::string& title) {
    Display* display = vexa::test::open_tolerant_display();
    if (display == nullptr) return std::nullopt;
    std::optional<WindowRect> found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            XWindowAttributes attrs;
            // A window can vanish after the tree was read; a failed query then just skips it.
            if (XGetWindowAttributes(display, children[i], &attrs) == 0 || attrs.map_state != IsViewable) continue;
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) == 0 || name == nullptr) continue;
            const bool same = title == name;
            // Xlib allocated the name, so it is freed before either way out of this step.
            XFree(name);
            if (!same) continue;
            int x = 0, y = 0;
            Window child = 0;
            // Maps the window's own origin to root coordinates, since the position is wanted on
            // the screen.
            XTranslateCoordinates(display, children[i], root, 0, 0, &x, &y, &child);
            found = WindowRect{x, y, attrs.width, attrs.height};
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

int count_mapped_popups() {
    Display* display = vexa::test::open_tolerant_display();
    if (display == nullptr) return -1;
    int popups = 0;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attrs;
            // Override-redirect windows bypass a window manager, which is how menus differ from
            // ordinary top-level windows.
            if (XGetWindowAttributes(display, children[i], &attrs) != 0 && attrs.map_state == IsViewable &&
                attrs.override_redirect)
                ++popups;
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return popups;
}

}  // namespace vexa::shell::test
