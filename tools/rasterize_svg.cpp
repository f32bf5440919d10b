// Build step: rasterises a vector drawing into an opaque 8-bit RGB PNG of a
// given size, through librsvg (gdk-pixbuf's SVG loader).
//
// usage: vexa-rasterize-svg <in.svg> <out.png> <width> <height>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vexa-rasterize-svg <in.svg> <out.png> <width> <height>\n");
        return 2;
    }
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    GError* error = nullptr;
    GdkPixbuf* drawn = gdk_pixbuf_new_from_file_at_scale(argv[1], width, height, FALSE, &error);
    if (!drawn) {
        std::fprintf(stderr, "vexa-rasterize-svg: %s\n", error ? error->message : "load failed");
        return 1;
    }
    // Flatten onto black so the output has no alpha channel.
    GdkPixbuf* rgb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
    gdk_pixbuf_fill(rgb, 0x000000ff);
    gdk_pixbuf_composite(drawn, rgb, 0, 0, width, height, 0, 0, 1, 1, GDK_INTERP_BILINEAR, 255);
    const gboolean saved = gdk_pixbuf_save(rgb, argv[2], "png", &error, "compression", "6", nullptr);
    g_object_unref(drawn);
    g_object_unref(rgb);
    if (!saved) {
        std::fprintf(stderr, "vexa-rasterize-svg: %s\n", error ? error->message : "save failed");
        return 1;
    }
    return 0;
}
