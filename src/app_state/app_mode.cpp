#include "app_state/app_mode.hpp"

#include "support/unicode_space.hpp"

namespace vexa::app_state {

namespace {

bool equals_ascii_lowercased(std::string_view text, std::string_view lower_word) {
    if (text.size() != lower_word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower_word[i]) return false;
    }
    return true;
}

}  // namespace

std::string_view normalize_app_mode(std::string_view text) {
    // Full Unicode lower-casing maps no character outside ASCII onto text
    // made of the letters of "sandbox" or "showcase" (the Kelvin sign, the
    // one non-ASCII character that lower-cases to an ASCII letter, gives "k";
    // U+0130 gives "i" plus a combining dot). So comparing after ASCII
    // lower-casing gives exactly the result of full lower-casing.
    std::string_view trimmed = trim_unicode_whitespace(text);
    if (equals_ascii_lowercased(trimmed, kModeSandbox)) return kModeSandbox;
    if (equals_ascii_lowercased(trimmed, kModeShowcase)) return kModeShowcase;
    return kModeLive;
}

bool is_exact_mode_word(std::string_view text) {
    return text == kModeLive || text == kModeSandbox || text == kModeShowcase;
}

}  // namespace vexa::app_state
