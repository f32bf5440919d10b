#include "support/utf8.hpp"

namespace vexa {

DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t offset) {
    const auto b0 = static_cast<unsigned char>(text[offset]);
    if (b0 < 0x80) return {b0, 1};
    std::size_t length;
    char32_t cp;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1Fu;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0Fu;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07u;
    } else {
        return {};
    }
    if (text.size() - offset < length) return {};
    for (std::size_t k = 1; k < length; ++k) {
        const auto b = static_cast<unsigned char>(text[offset + k]);
        if ((b & 0xC0) != 0x80) return {};
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return {};
    return {cp, length};
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = decode_utf8_at(text, i).length;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::size_t utf8_whole_length(std::string_view text) {
    std::size_t lead = text.size();
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead == 0) return text.size();
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return text.size() - (lead - 1) < need ? lead - 1 : text.size();
}

std::string with_invalid_utf8_replaced(std::string_view text) {
    if (is_valid_utf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    std::size_t i = 0;
    while (i < text.size()) {
        if (DecodedCodePoint d = decode_utf8_at(text, i); d.length > 0) {
            out.append(text.substr(i, d.length));
            i += d.length;
            continue;
        }
        // The lead byte and as many continuation bytes as could still have
        // begun a well-formed sequence with it form one replaced subsequence.
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t need = lead >= 0xC2 && lead <= 0xDF   ? 2
                                 : lead >= 0xE0 && lead <= 0xEF ? 3
                                 : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                : 1;
        std::size_t j = i + 1;
        while (j < text.size() && j < i + need) {
            const auto c = static_cast<unsigned char>(text[j]);
            unsigned char low = 0x80, high = 0xBF;
            if (j == i + 1) {
                if (lead == 0xE0) low = 0xA0;
                if (lead == 0xED) high = 0x9F;
                if (lead == 0xF0) low = 0x90;
                if (lead == 0xF4) high = 0x8F;
            }
            if (c < low || c > high) break;
            ++j;
        }
        out.append("\xEF\xBF\xBD");
        i = j;
    }
    return out;
}

bool is_unicode_whitespace(char32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

namespace {

// Start of the code point that ends just before text[end]; npos when the
// bytes there do not form one.
std::size_t start_of_last(std::string_view text, std::size_t end) {
    std::size_t i = end;
    for (int back = 0; back < 4 && i > 0; ++back) {
        --i;
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return i;
    }
    return std::string_view::npos;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const DecodedCodePoint d = decode_utf8_at(text, begin);
        if (d.length == 0 || !is_unicode_whitespace(d.code_point)) break;
        begin += d.length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = start_of_last(text, end);
        if (start == std::string_view::npos || start < begin) break;
        const DecodedCodePoint d = decode_utf8_at(text, start);
        if (d.length == 0 || start + d.length != end || !is_unicode_whitespace(d.code_point)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace vexa
