/*
 * Acts as a minimal X11 system tray with room for one icon size. The constructor creates the tray
 * window, claims the screen's tray selection and announces it, then starts a thread that answers
 * dock requests by embedding the icon window. The display connection passes from the constructor
 * to that thread, and back to the destructor after the join. The test learns of a docked icon
 * through a flag guarded by a mutex.
 */
#include "platform/fake_system_tray.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include "x11/tolerant_display.hpp"

namespace platform_test {

namespace {

constexpr long kRequestDock = 0;     // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kEmbeddedNotify = 0;  // XEMBED_EMBEDDED_NOTIFY

void send_client_message(Display* display, Window to, Atom type, long mask, long l0, long l1, long l2, long l3,
                         long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = to;
    event.xclient.message_type = type;
    // Format 32 means five items, which Xlib takes as longs whatever the width of a long.
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, to, False, mask, &event);
}

}  // namespace

struct FakeSystemTray::Impl {
    Display* display = nullptr;  // used by the thread only once it runs
    Window window = 0;
    Atom opcode = 0, xembed = 0;
    std::atomic<bool> stop{false};
    bool managing = false;
    std::mutex mutex;
    std::condition_variable changed;
    bool docked = false;
    std::thread thread;

    // Embeds the icon: it is moved into the tray window, sized, told who embeds it, and mapped.
    // XSync makes the server process all this before docked is set, so a woken test does not run
    // ahead of it.
    void dock(Window icon) {
        XReparentWindow(display, icon, window, 0, 0);
        XResizeWindow(display, icon, kSize, kSize);
        send_client_message(display, icon, xembed, NoEventMask, CurrentTime, kEmbeddedNotify, 0,
                            static_cast<long>(window), 0);
        XMapRaised(display, icon);
        XSync(display, False);
        std::lock_guard lock(mutex);
        docked = true;
        changed.notify_all();
    }

    void serve() {
        const int fd = ConnectionNumber(display);
        while (!stop) {
            // Xlib may already have read events into its own queue, where poll on the socket would
            // not see them, so the queue is emptied before sleeping.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                // In a tray request, item 1 is the opcode and item 2 the window to dock.
                if (event.type == ClientMessage && event.xclient.message_type == opcode &&
                    event.xclient.data.l[1] == kRequestDock)
                    dock(static_cast<Window>(event.xclient.data.l[2]));
            }
            // The 100 ms limit lets the loop notice stop even when no event arrives.
            pollfd wait{fd, POLLIN, 0};
            (void)::poll(&wait, 1, 100);
        }
    }
};

FakeSystemTray::FakeSystemTray() : impl_(std::make_unique<Impl>()) {
    Impl& impl = *impl_;
    impl.display = vexa::test::open_tolerant_display();
    // Without a display no thread is started and managing() stays false; the destructor returns
    // early on the same condition.
    if (!impl.display) return;
    Display* display = impl.display;
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    impl.window = XCreateSimpleWindow(display, root, kX, kY, kSize, kSize, 0, 0, 0);
    XSelectInput(display, impl.window, SubstructureNotifyMask);
    // Xlib reads format 32 property data as an array of long, so a 32-bit integer would be the
    // wrong type here. In the tray protocol, 0 means horizontal.
    const long horizontal = 0;
    XChangeProperty(display, impl.window, XInternAtom(display, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&horizontal), 1);
    XMapWindow(display, impl.window);
    const std::string selection_name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    const Atom selection = XInternAtom(display, selection_name.c_str(), False);
    impl.opcode = XInternAtom(display, "_NET_SYSTEM_TRAY_OPCODE", False);
    impl.xembed = XInternAtom(display, "_XEMBED", False);
    XSetSelectionOwner(display, selection, impl.window, CurrentTime);
    // Setting the selection owner gives no result, so ownership is confirmed by asking the server.
    impl.managing = XGetSelectionOwner(display, selection) == impl.window;
    // Applications that started before the tray watch the root window for this message to learn
    // that they can dock now.
    if (impl.managing)
        send_client_message(display, root, XInternAtom(display, "MANAGER", False), StructureNotifyMask, CurrentTime,
                            static_cast<long>(selection), static_cast<long>(impl.window), 0, 0);
    XSync(display, False);
    // Started after the last X call here, because from now on the thread alone uses the display.
    impl.thread = std::thread([&impl] { impl.serve(); });
}

FakeSystemTray::~FakeSystemTray() {
    if (!impl_->display) return;
    // The thread must have ended before the window and display go away, as serve() uses both;
    // stopping can take one poll interval.
    impl_->stop = true;
    impl_->thread.join();
    XDestroyWindow(impl_->display, impl_->window);
    XCloseDisplay(impl_->display);
}

bool FakeSystemTray::managing() const { return impl_->managing; }

bool FakeSystemTray::wait_for_icon(std::chrono::milliseconds timeout) {
    std::unique_lock lock(impl_->mutex);
    // Returns true at once if an icon docked before the call, and false when the timeout passes
    // without one.
    return impl_->changed.wait_for(lock, timeout, [this] { return impl_->docked; });
}

}  // namespace platform_test
