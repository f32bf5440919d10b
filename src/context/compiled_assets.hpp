// The asset table the build step generates from the page build (see
// tools/embed_assets.cpp): each entry is one brotli stream linked into the
// binary, plus the decoded size so it can be inflated in one call.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vexa::context {

struct CompiledAsset {
    std::string_view key;        // "/index.html", "/assets/main-AbC123xy.js", ...
    const unsigned char* begin;  // brotli stream
    const unsigned char* end;
    std::size_t decoded_size;
};

std::span<const CompiledAsset> compiled_asset_table();
std::span<const std::string_view> compiled_script_digests();

}  // namespace vexa::context
