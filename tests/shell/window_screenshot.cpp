// Kept apart from the fixture's GoogleTest code: Xlib's macros (None, Bool,
// Status) break GoogleTest's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <cstdio>

#include "shell/desktop_fixture.hpp"
#include "shell/surfaces_x11.hpp"
#include "x11/tolerant_display.hpp"

namespace vexa::shell::test {

namespace {

// Closes the connection on each return path of the caller. The null check matters because
// XCloseDisplay needs an open display.
struct DisplayOwner {
    Display* display = vexa::test::open_tolerant_display();
    ~DisplayOwner() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

}  // namespace

// Reads the pixels straight from the X server (Xvfb has no compositor, so
// the root window holds what is on screen) and writes them with gdk-pixbuf.
std::optional<std::string> save_window_screenshot(const std::string& title, const std::string& file_name) {
    // The rectangle serves as root window coordinates below, so whatever lies over the window at
    // that place is captured with it.
    const auto rect = mapped_window_rect(title);
    if (!rect) return "no mapped window titled " + title;
    DisplayOwner owner;
    if (owner.display == nullptr) return std::string("no display");
    XImage* image =
        XGetImage(owner.display, DefaultRootWindow(owner.display), rect->x, rect->y, static_cast<unsigned>(rect->width),
                  static_cast<unsigned>(rect->height), AllPlanes, ZPixmap);
    if (image == nullptr) return std::string("XGetImage failed");
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, rect->width, rect->height);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < rect->height; ++y) {
        for (int x = 0; x < rect->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            // Rows are stepped by stride, not by width * 3, because gdk-pixbuf pads rows to a
            // multiple of four bytes: a width of 5 needs 15 bytes but takes 16.
            guchar* out = pixels + y * stride + x * 3;
            // The masks tell where the server's visual keeps each colour. With a red mask of
            // 0xff0000, pixel 0x336699 gives 0x330000, shifted right by its 16 trailing zeros to
            // 0x33. The mask must not be zero, since counting its trailing zeros would be
            // undefined.
            out[0] = static_cast<guchar>((p & image->red_mask) >> __builtin_ctzl(image->red_mask));
            out[1] = static_cast<guchar>((p & image->green_mask) >> __builtin_ctzl(image->green_mask));
            out[2] = static_cast<guchar>((p & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
        }
    }
    XDestroyImage(image);
    const std::string path = artifacts_dir() + "/" + file_name;
    GError* error = nullptr;
    const gboolean saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
    g_object_unref(pixbuf);
    if (saved) {
        std::printf("[ screenshot ] %s\n", path.c_str());
        return std::nullopt;
    }
    // The text is copied into a string first, because g_error_free releases the message along with
    // the error.
    std::string message = error != nullptr ? error->message : "gdk_pixbuf_save failed";
    if (error != nullptr) g_error_free(error);
    return message;
}

}  // namespace vexa::shell::test
