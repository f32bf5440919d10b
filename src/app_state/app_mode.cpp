#include "app_state/app_mode.hpp"

#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::app_state {

std::string_view normalize_app_mode(std::string_view text) {
    // Full Unicode lower-casing maps no character outside ASCII onto text
    // made of the letters of "sandbox" or "showcase" (the Kelvin sign, the
    // one non-ASCII character that lower-cases to an ASCII letter, gives "k";
    // U+0130 gives "i" plus a combining dot). So comparing after ASCII
    // lower-casing gives exactly the result of full lower-casing.
    std::string_view trimmed = trim_unicode_whitespace(text);
    if (equals_ascii_case_insensitive(trimmed, kModeSandbox)) return kModeSandbox;
    if (equals_ascii_case_insensitive(trimmed, kModeShowcase)) return kModeShowcase;
    return kModeLive;
}

bool is_exact_mode_word(std::string_view text) {
    return text == kModeLive || text == kModeSandbox || text == kModeShowcase;
}

}  // namespace vexa::app_state
