#include "platform/shortcuts.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <cstdio>
#include <vector>

#include "platform/app.hpp"

namespace platform {

struct Grab {
    Accelerator accelerator;
    KeyCode keycode = 0;
    unsigned int modifiers = 0;  // X modifier mask
    ShortcutHandler handler;
    bool held = false;  // pressed and not yet released: repeats are dropped
};

struct GlobalShortcuts::Impl {
    GdkDisplay* display = nullptr;
    Display* xdisplay = nullptr;
    Window root = 0;
    std::vector<Grab> grabs;
};

namespace {

// Caps Lock and Num Lock must not stop a shortcut from firing, so every
// combination of them is grabbed as well.
constexpr unsigned int kLockMasks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

unsigned int x_modifiers(std::uint8_t modifiers) {
    unsigned int mask = 0;
    if (modifiers & kModShift) mask |= ShiftMask;
    if (modifiers & kModControl) mask |= ControlMask;
    if (modifiers & kModAlt) mask |= Mod1Mask;
    if (modifiers & kModSuper) mask |= Mod4Mask;
    return mask;
}

void ungrab(GlobalShortcuts::Impl& impl, const Grab& grab) {
    gdk_x11_display_error_trap_push(impl.display);
    for (const unsigned int lock : kLockMasks)
        XUngrabKey(impl.xdisplay, grab.keycode, grab.modifiers | lock, impl.root);
    XSync(impl.xdisplay, False);
    gdk_x11_display_error_trap_pop_ignored(impl.display);
}

void fire(Grab& grab, ShortcutState state) {
    try {
        grab.handler(grab.accelerator, state);
    } catch (...) {
        std::fprintf(stderr, "platform: a shortcut handler threw\n");
    }
}

GdkFilterReturn filter_keys(GdkXEvent* native, GdkEvent*, gpointer data) {
    auto* impl = static_cast<GlobalShortcuts::Impl*>(data);
    auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    const unsigned int clean = event->xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
    for (auto& grab : impl->grabs) {
        if (grab.keycode != event->xkey.keycode) continue;
        if (event->type == KeyPress) {
            if (clean != grab.modifiers) continue;
            if (grab.held) return GDK_FILTER_REMOVE;  // auto-repeat
            grab.held = true;
            fire(grab, ShortcutState::Pressed);
            return GDK_FILTER_REMOVE;
        }
        if (!grab.held) continue;
        // Without detectable auto-repeat the server sends a release and a
        // press with the same time stamp for every repeat: skip both.
        if (XEventsQueued(impl->xdisplay, QueuedAfterReading) > 0) {
            XEvent next;
            XPeekEvent(impl->xdisplay, &next);
            if (next.type == KeyPress && next.xkey.keycode == event->xkey.keycode && next.xkey.time == event->xkey.time)
                return GDK_FILTER_REMOVE;
        }
        grab.held = false;
        fire(grab, ShortcutState::Released);
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace

GlobalShortcuts::GlobalShortcuts(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
    gdk_window_add_filter(nullptr, filter_keys, impl_.get());
}

GlobalShortcuts::~GlobalShortcuts() {
    gdk_window_remove_filter(nullptr, filter_keys, impl_.get());
    for (const auto& grab : impl_->grabs) ungrab(*impl_, grab);
}

Result<std::unique_ptr<GlobalShortcuts>> GlobalShortcuts::create(App& app) {
    if (!app.on_ui_thread()) return vexa::fail(ErrorKind::Other, "shortcuts must be set up on the UI thread");
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return vexa::fail(ErrorKind::Other, "global shortcuts need an X11 display");
    auto impl = std::make_unique<Impl>();
    impl->display = display;
    impl->xdisplay = gdk_x11_display_get_xdisplay(display);
    impl->root = DefaultRootWindow(impl->xdisplay);
    Bool supported = False;
    XkbSetDetectableAutoRepeat(impl->xdisplay, True, &supported);
    return std::unique_ptr<GlobalShortcuts>(new GlobalShortcuts(std::move(impl)));
}

Result<void> GlobalShortcuts::register_shortcut(std::string_view text, ShortcutHandler handler) {
    VEXA_ASSIGN_OR_RETURN(Accelerator accelerator, parse_accelerator(text));
    if (!handler) return vexa::fail(ErrorKind::InvalidInput, "a shortcut needs a handler");
    const KeySym keysym = XStringToKeysym(accelerator.key.c_str());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(impl_->xdisplay, keysym);
    if (keycode == 0) return vexa::fail(ErrorKind::InvalidInput, "invalid accelerator: " + std::string(text));
    const unsigned int modifiers = x_modifiers(accelerator.modifiers);
    for (const auto& grab : impl_->grabs)
        if (grab.keycode == keycode && grab.modifiers == modifiers)
            return vexa::fail(ErrorKind::InvalidInput, "shortcut already registered: " + std::string(text));

    gdk_x11_display_error_trap_push(impl_->display);
    for (const unsigned int lock : kLockMasks)
        XGrabKey(impl_->xdisplay, keycode, modifiers | lock, impl_->root, False, GrabModeAsync, GrabModeAsync);
    XSync(impl_->xdisplay, False);
    const int error = gdk_x11_display_error_trap_pop(impl_->display);
    Grab grab{std::move(accelerator), keycode, modifiers, std::move(handler), false};
    if (error != 0) {
        ungrab(*impl_, grab);
        if (error == BadAccess)
            return vexa::fail(ErrorKind::Other,
                              "shortcut " + std::string(text) + " is already grabbed by another application");
        return vexa::fail(ErrorKind::Other, "shortcut " + std::string(text) + " could not be grabbed (X error " +
                                                std::to_string(error) + ")");
    }
    impl_->grabs.push_back(std::move(grab));
    return vexa::ok();
}

Result<void> GlobalShortcuts::unregister_shortcut(std::string_view text) {
    VEXA_ASSIGN_OR_RETURN(const Accelerator accelerator, parse_accelerator(text));
    const KeySym keysym = XStringToKeysym(accelerator.key.c_str());
    const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(impl_->xdisplay, keysym);
    const unsigned int modifiers = x_modifiers(accelerator.modifiers);
    for (auto it = impl_->grabs.begin(); it != impl_->grabs.end(); ++it) {
        if (it->keycode == keycode && it->modifiers == modifiers) {
            ungrab(*impl_, *it);
            impl_->grabs.erase(it);
            return vexa::ok();
        }
    }
    return vexa::fail(ErrorKind::InvalidInput, "shortcut not registered: " + std::string(text));
}

}  // namespace platform
