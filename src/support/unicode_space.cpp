#include "support/unicode_space.hpp"

#include <cstdint>

namespace vexa {

namespace {

// The White_Space property of the Unicode character database.
bool is_unicode_whitespace(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// Decodes the code point starting at text[i]; len 0 when the bytes there are
// not a well-formed sequence.
std::uint32_t decode_at(std::string_view text, std::size_t i, std::size_t& len) {
    auto b = static_cast<std::uint8_t>(text[i]);
    std::uint32_t cp;
    if (b < 0x80) { len = 1; return b; }
    if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1Fu; }
    else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0Fu; }
    else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07u; }
    else { len = 0; return 0; }
    if (i + len > text.size()) { len = 0; return 0; }
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<std::uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) { len = 0; return 0; }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    return cp;
}

// Start of the code point that ends just before text[end]; npos when the
// bytes there do not form one.
std::size_t start_of_last(std::string_view text, std::size_t end) {
    std::size_t i = end;
    for (int back = 0; back < 4 && i > 0; ++back) {
        --i;
        if ((static_cast<std::uint8_t>(text[i]) & 0xC0) != 0x80) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        std::uint32_t cp = decode_at(text, begin, len);
        if (len == 0 || !is_unicode_whitespace(cp)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = start_of_last(text, end);
        if (start == std::string_view::npos || start < begin) break;
        std::size_t len = 0;
        std::uint32_t cp = decode_at(text, start, len);
        if (len == 0 || start + len != end || !is_unicode_whitespace(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vexa
