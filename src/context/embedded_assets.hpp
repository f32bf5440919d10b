// The page bundle as the shell serves it: a table of brotli streams keyed by
// path, inflated on request. Lookup falls back the way a single-page bundle
// needs: the exact key, then key + ".html", then key + "/index.html", and
// last "/index.html" itself.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/compiled_assets.hpp"
#include "support/result.hpp"

namespace vexa::context {

struct ServedAsset {
    std::string key;         // the table key that answered
    std::string media_type;  // from the key's extension
    std::string bytes;       // decompressed
};

class EmbeddedAssets {
public:
    EmbeddedAssets() = default;
    EmbeddedAssets(std::span<const CompiledAsset> table, std::vector<std::string> script_digests);

    // The bundle compiled into this binary.
    static EmbeddedAssets compiled();

    // Resolves a request path (no query or fragment) to a table key.
    std::optional<std::string_view> resolve(std::string_view request_path) const;
    // Resolves and inflates; nullopt when even "/index.html" is missing.
    Result<std::optional<ServedAsset>> lookup(std::string_view request_path) const;

    std::span<const CompiledAsset> entries() const { return table_; }
    const std::vector<std::string>& script_digests() const { return digests_; }

private:
    const CompiledAsset* find(std::string_view key) const;
    std::span<const CompiledAsset> table_;
    std::vector<std::string> digests_;
};

// Media type by file extension ("text/html; charset=utf-8", ...).
std::string media_type_for(std::string_view path);

// Inflates one brotli stream whose decoded size is known.
Result<std::string> inflate_brotli(std::span<const unsigned char> stream, std::size_t decoded_size);

}  // namespace vexa::context
