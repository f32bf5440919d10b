/*
 * Finds mapped windows by exact title and can ask each of them to close. Counting and closing
 * share one walk over the root's children, which opens its own X connection for the call and hands
 * each match to a callback; counting passes an empty one. The result is the number of matches, or
 * -1 when no display could be opened, so callers can tell that from no match.
 */
#include "shell/x11_close.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <functional>
#include "x11/tolerant_display.hpp"

namespace vexa::shell::test {

namespace {

// Calls `each` for every mapped child of the root whose title (WM_NAME) matches.
int for_mapped_titled(const std::string& title, const std::function<void(Display*, Window)>& each) {
    Display* display = vexa::test::open_tolerant_display();
    if (display == nullptr) return -1;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    int matched = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attrs;
            // A window can vanish after XQueryTree listed it; a zero status then skips it, as does
            // a window that is not viewable.
            if (XGetWindowAttributes(display, children[i], &attrs) == 0 || attrs.map_state != IsViewable) continue;
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) == 0 || name == nullptr) continue;
            const bool same = title == name;
            XFree(name);
            if (!same) continue;
            ++matched;
            if (each) each(display, children[i]);
        }
        if (children != nullptr) XFree(children);
    }
    // The events are still queued on the client side. XSync flushes them and waits until the
    // server has processed them before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return matched;
}

}  // namespace

int count_mapped_windows(const std::string& title) { return for_mapped_titled(title, {}); }

int request_close_of_mapped_windows(const std::string& title) {
    return for_mapped_titled(title, [](Display* display, Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events that client selected.
        XSendEvent(display, window, False, NoEventMask, &event);
    });
}

}  // namespace vexa::shell::test
