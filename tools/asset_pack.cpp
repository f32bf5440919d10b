/*
 * Compresses a whole asset in one in-memory brotli call and, separately, turns a script's text
 * into a quoted hash in the form a Content-Security-Policy source list takes.
 */
#include "asset_pack.hpp"

#include <brotli/encode.h>
#include <sodium.h>

namespace vexa::tools {

std::string compress_asset(const std::string& bytes, Content content) {
    size_t out_size = BrotliEncoderMaxCompressedSize(bytes.size());
    if (out_size == 0) out_size = bytes.size() + 1024;
    std::string out(out_size, '\0');
    // Images and fonts are compressed already: a fast level keeps the build quick.
    const int quality = content == Content::AlreadyCompressed ? 5 : BROTLI_MAX_QUALITY;
    if (!BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const uint8_t*>(bytes.data()), &out_size,
                               reinterpret_cast<uint8_t*>(out.data())))
        return {};
    // The encoder replaced out_size, the buffer's capacity until now, with the length written;
    // without this cut the stream would end in zero padding.
    out.resize(out_size);
    return out;
}

std::string script_digest(const std::string& text) {
    std::string lf;
    lf.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped, so "a\r\r\nb" becomes "a\r\nb" and a final
        // lone CR stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lf.push_back(text[i]);
    }
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(lf.data()), lf.size());
    // 32 hash bytes give 44 base64 characters, plus the terminating NUL.
    char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
    sodium_bin2base64(b64, sizeof b64, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL);
    return "'sha256-" + std::string(b64) + "'";
}

}  // namespace vexa::tools
