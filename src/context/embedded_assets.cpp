/*
 * Serves pages from a table of compressed streams: a request path is resolved to a table key, the
 * key picks the media type, and its stream is inflated. Inflation happens on every lookup and
 * nothing is cached. The object only views the table, so the table must outlive it and its copies.
 */
#include "context/embedded_assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <utility>

#include "support/ascii.hpp"

namespace vexa::context {

EmbeddedAssets::EmbeddedAssets(std::span<const CompiledAsset> table, std::vector<std::string> script_digests)
    : table_(table), digests_(std::move(script_digests)) {}

// Scans in table order, so the first of two equal keys wins. The pointer leads into the table
// itself.
const CompiledAsset* EmbeddedAssets::find(std::string_view key) const {
    auto it = std::find_if(table_.begin(), table_.end(), [&](const CompiledAsset& a) { return a.key == key; });
    return it == table_.end() ? nullptr : &*it;
}

std::optional<std::string_view> EmbeddedAssets::resolve(std::string_view request_path) const {
    std::string path(request_path);
    if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    // A request for "docs/" tries "/docs/", "/docs.html", "/docs/index.html" and "/index.html".
    // The root stays "/" when trimmed, hence the special case that avoids "//index.html".
    const std::array<std::string, 4> candidates = {
        path, trimmed + ".html", (trimmed == "/" ? std::string() : trimmed) + "/index.html", "/index.html"};
    for (const auto& key : candidates) {
        // Returns the table's own key, since a view of a local candidate would dangle after the
        // return.
        if (const CompiledAsset* a = find(key)) return a->key;
    }
    return std::nullopt;
}

Result<std::optional<ServedAsset>> EmbeddedAssets::lookup(std::string_view request_path) const {
    auto key = resolve(request_path);
    if (!key) return std::optional<ServedAsset>{};
    // Cannot be null: resolve only returns keys that find has just matched.
    const CompiledAsset* a = find(*key);
    VEXA_ASSIGN_OR_RETURN(std::string bytes,
                          inflate_brotli({a->begin, static_cast<std::size_t>(a->end - a->begin)}, a->decoded_size));
    // The type follows the key that answered, not the request: "/settings" served by "/index.html"
    // is sent as HTML.
    return std::optional<ServedAsset>{ServedAsset{std::string(*key), media_type_for(*key), std::move(bytes)}};
}

std::string media_type_for(std::string_view path) {
    static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".txt", "text/plain; charset=utf-8"},
        {".wasm", "application/wasm"},
    };
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // The dot must come after the last slash: in "/v1.2/readme" it belongs to the folder, so the
    // generic type is returned.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const std::string ext = ascii_lowercase(path.substr(dot));
        for (const auto& [e, type] : kTypes)
            if (e == ext) return std::string(type);
    }
    return "application/octet-stream";
}

Result<std::string> inflate_brotli(std::span<const unsigned char> stream, std::size_t decoded_size) {
    std::string out(decoded_size, '\0');
    // Goes in as the buffer's capacity and comes back as the bytes written. A stream that is too
    // long fails to decode, and one that is too short is caught by the size comparison.
    std::size_t out_size = decoded_size;
    const auto rc =
        BrotliDecoderDecompress(stream.size(), stream.data(), &out_size, reinterpret_cast<uint8_t*>(out.data()));
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || out_size != decoded_size)
        return fail(ErrorKind::Other, "embedded asset is corrupt");
    return out;
}

}  // namespace vexa::context
