// Locale-free ASCII character rules. The C library's <cctype> answers under
// the process locale, which GTK sets from the environment: under tr_TR.UTF-8
// tolower('I') stays 'I'. Protocol words, header names, mode words, key names
// and file extensions are ASCII by definition, so they go through these, and
// bytes outside ASCII (UTF-8 sequences included) are never changed.
#pragma once

#include <string>
#include <string_view>

namespace vexa {

constexpr bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(char c) { return is_ascii_upper(c) || is_ascii_lower(c); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alnum(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
// Blank, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_ascii_whitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

constexpr char ascii_lower(char c) { return is_ascii_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char ascii_upper(char c) { return is_ascii_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }

// 0-15 for 0-9, a-f, A-F; -1 for anything else.
constexpr int ascii_hex_value(char c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string ascii_lowercase(std::string_view text);
bool equals_ascii_case_insensitive(std::string_view a, std::string_view b);
bool starts_with_ascii_case_insensitive(std::string_view text, std::string_view prefix);

// Drops ASCII white space (is_ascii_whitespace) from both ends.
std::string_view trim_ascii_whitespace(std::string_view text);
// Every byte but A-Z a-z 0-9 - _ . ~ as %XX (a URL query or form value).
std::string percent_encode(std::string_view text);

// In a path "+" is a plus; in a form-encoded query value it is a blank.
enum class Plus { Kept, Blank };
// %XX (two hex digits) becomes its byte; anything else, a malformed escape
// included, is copied: the reader decides what the text means.
std::string percent_decode(std::string_view text, Plus plus);

}  // namespace vexa
