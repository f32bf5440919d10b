/*
 * Compares, trims and percent-codes text byte by byte with the ASCII rules of the header, so the
 * process locale has no influence.
 */
#include "support/ascii.hpp"

namespace vexa {

std::string ascii_lowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

bool starts_with_ascii_case_insensitive(std::string_view text, std::string_view prefix) {
    // The size check comes first, so the slice has exactly the prefix's length; an empty prefix
    // matches any text.
    return text.size() >= prefix.size() && equals_ascii_case_insensitive(text.substr(0, prefix.size()), prefix);
}

std::string percent_encode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that the shift below gives an index of 0 to 15 for bytes above 127 as well. The
    // byte 0xC3 gives 12 and 3, written as %C3.
    for (unsigned char c : text) {
        if (is_ascii_alnum(static_cast<char>(c)) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string percent_decode(std::string_view text, Plus plus) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // Both digits must lie inside the text, so "%4" at the end is copied as it stands. For
        // "%41" the digits give 4 * 16 + 1 = 65, the letter A.
        if (c == '%' && i + 2 < text.size()) {
            int high = ascii_hex_value(text[i + 1]);
            int low = ascii_hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += c == '+' && plus == Plus::Blank ? ' ' : c;
    }
    return out;
}

// The result is a view into the caller's text and is valid only as long as that text is.
std::string_view trim_ascii_whitespace(std::string_view text) {
    while (!text.empty() && is_ascii_whitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_ascii_whitespace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace vexa
