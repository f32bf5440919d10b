// UTF-8 text: strict validation, decoding one code point, and Unicode white
// space at the ends of a text (what users paste around a mode word, a title
// or a path). Strict means no overlong forms, no surrogates and nothing above
// U+10FFFF; such bytes are malformed wherever they appear.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa {

bool is_valid_utf8(std::string_view text);

struct DecodedCodePoint {
    char32_t code_point = 0;
    std::size_t length = 0;  // 0: the bytes at the offset are not well-formed UTF-8
};
// The code point starting at text[offset] (offset < text.size()).
DecodedCodePoint decode_utf8_at(std::string_view text, std::size_t offset);

// The length of `text` without a multi-byte sequence cut short at its end,
// for text cut at a byte count: "ab\xE2\x82" -> 2.
std::size_t utf8_whole_length(std::string_view text);

// The text with each maximal ill-formed subsequence replaced by U+FFFD, as
// the Unicode standard recommends (so "\xE2\x82" cut short is one U+FFFD, a
// stray "\xFF\xFE" two): a peer's one bad byte costs one character, not
// the text around it.
std::string with_invalid_utf8_replaced(std::string_view text);

// The White_Space property of the Unicode character database: the ASCII
// blanks and controls 09-0D and 20, U+0085, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F and U+3000. U+FEFF (the byte order mark)
// is not white space.
bool is_unicode_whitespace(char32_t code_point);

// Drops every Unicode white space character from both ends of UTF-8 text.
// Bytes that do not decode are kept (they are never white space).
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace vexa
