// Images as resources of the app, decoded by GdkPixbuf, and the resource
// release command.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <limits>

#include "platform/app_impl.hpp"
#include "platform/framework_args.hpp"
#include "platform/framework_handlers.hpp"

namespace platform::framework {

using nlohmann::json;

namespace {

// Turns pixel data from a page into images the application holds under numeric ids, and hands
// their bytes or size back. The commands that create an image check their input first; the two
// that decode one also pass the GdkPixbuf through image_of to get plain RGBA rows. They all end in
// keep, which stores the image and answers its id. Later calls look it up with stored, and
// resources_close erases it from the same map.
constexpr std::size_t kMaxImageBytes = 64u << 20;  // decoded RGBA; a 4096 x 4096 image is 64 MiB

// One bad element, such as 256, -1 or 1.0, rejects the whole list. The length is checked before
// reserve, so an oversized list costs no allocation here. An empty array passes.
std::optional<std::vector<std::uint8_t>> byte_list(const FrameworkCall& call, const char* key) {
    const json* v = member(call, key);
    if (!v || !v->is_array() || v->size() > kMaxImageBytes) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(v->size());
    for (const json& item : *v) {
        if (!item.is_number_unsigned() || item.get<std::uint64_t>() > 255) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
    }
    return out;
}

// Straight RGBA rows from a decoded image, with an opaque alpha added where
// the image has none.
Result<Image> image_of(GdkPixbuf* pixbuf) {
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    // The sides are widened to size_t before multiplying, since the product of two ints could
    // overflow. 4096 x 4096 x 4 is 67108864, exactly the limit, and passes; one more column is
    // refused.
    if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4) || width <= 0 || height <= 0 ||
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 > kMaxImageBytes)
        return vexa::fail(ErrorKind::InvalidInput, "the image is not an 8-bit RGB or RGBA image of a usable size");
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    Image out{width, height, {}};
    out.rgba.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Rows may end in padding, so each one starts at y * stride and not at y * width *
        // channels. An RGB image 5 pixels wide uses 15 bytes a row but may have a stride of 16.
        const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const guchar* p = row + x * channels;
            out.rgba.insert(out.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : guchar{255}});
        }
    }
    return out;
}

// The counter holds the last id given out, and closing an image does not step it back.
CommandReply keep(const FrameworkCall& call, Image image) {
    if (!call.app) return refuse(call, "the application is not running");
    App::Impl& impl = call.app->impl();
    const std::uint32_t rid = ++impl.next_resource_id;
    impl.images.emplace(rid, std::move(image));
    return answer(rid);
}

// The range is tested on the 64-bit value before the cast; otherwise 4294967297 would narrow to 1
// and find another image. The result points into the map, so it must not be used after that entry
// is erased.
const Image* stored(const FrameworkCall& call) {
    const json* rid = member(call, "rid");
    if (!call.app || !rid || !rid->is_number_unsigned() ||
        rid->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
        return nullptr;
    const auto& images = call.app->impl().images;
    const auto it = images.find(static_cast<std::uint32_t>(rid->get<std::uint64_t>()));
    return it == images.end() ? nullptr : &it->second;
}

}  // namespace

CommandReply image_new(const FrameworkCall& call) {
    const auto rgba = byte_list(call, "rgba");
    const auto width = number_arg(call, "width"), height = number_arg(call, "height");
    // A 2 x 3 image needs exactly 24 bytes. Because byte_list caps the length, a matching product
    // also keeps both sides small enough for the casts to int below.
    if (!rgba || !width || !height || *width < 1 || *height < 1 || *width != std::floor(*width) ||
        *height != std::floor(*height) || *width * *height * 4 != static_cast<double>(rgba->size()))
        return refuse(call, "rgba must hold width x height x 4 bytes");
    return keep(call, Image{static_cast<int>(*width), static_cast<int>(*height), *rgba});
}

CommandReply image_from_bytes(const FrameworkCall& call) {
    const auto bytes = byte_list(call, "bytes");
    if (!bytes || bytes->empty()) return refuse(call, "bytes must be a list of byte values");
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    GErrorPtr error;
    const bool written = gdk_pixbuf_loader_write(loader.get(), bytes->data(), bytes->size(), error.out()) != FALSE;
    // The loader has to be closed before its last reference goes, even after a failed write. The
    // error slot may then be filled already, and GLib expects an empty one, so close gets nullptr
    // in that case.
    const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? error.out() : nullptr) != FALSE;
    // This pointer is borrowed from the loader, so it is not unreferenced here and is valid only
    // while the loader lives.
    GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (!pixbuf) return refuse(call, "the bytes are not an image this system can decode");
    auto image = image_of(pixbuf);
    if (!image) return refuse(call, image.error().message);
    return keep(call, std::move(*image));
}

CommandReply image_from_path(const FrameworkCall& call) {
    const auto path = string_arg(call, "path");
    if (!path || path->empty()) return refuse(call, "path must be a text");
    GErrorPtr error;
    // Unlike the loader's pixbuf, this one is a new reference that the caller owns, hence the
    // GObjectPtr.
    GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_file(path->c_str(), error.out()));
    // The decoder's message would repeat the path; keep to a fixed text.
    if (!pixbuf) return refuse(call, "the file could not be read as an image");
    auto image = image_of(pixbuf.get());
    if (!image) return refuse(call, image.error().message);
    return keep(call, std::move(*image));
}

CommandReply image_rgba(const FrameworkCall& call) {
    const Image* image = stored(call);
    if (!image) return refuse(call, "rid names no image");
    return answer(json(image->rgba));
}

CommandReply image_size(const FrameworkCall& call) {
    const Image* image = stored(call);
    if (!image) return refuse(call, "rid names no image");
    return answer(json{{"width", image->width}, {"height", image->height}});
}

CommandReply resources_close(const FrameworkCall& call) {
    const Image* image = stored(call);
    if (!image) return refuse(call, "rid names no resource");
    // stored has shown that the app is set, the key exists and the number fits, so this can read
    // rid again without checks. The image pointer dangles after the erase.
    call.app->impl().images.erase(static_cast<std::uint32_t>(call.args["rid"].get<std::uint64_t>()));
    return CommandReply::null();
}

}  // namespace platform::framework
