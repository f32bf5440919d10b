#include "provider_limits/app_mode_words.hpp"

#include <cstdint>

namespace vexa::provider_limits {

namespace {

// The Unicode White_Space characters, as their UTF-8 bytes.
constexpr std::string_view kSpaces[] = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xc2\x85", "\xc2\xa0", "\xe1\x9a\x80",
    "\xe2\x80\x80", "\xe2\x80\x81", "\xe2\x80\x82", "\xe2\x80\x83", "\xe2\x80\x84", "\xe2\x80\x85",
    "\xe2\x80\x86", "\xe2\x80\x87", "\xe2\x80\x88", "\xe2\x80\x89", "\xe2\x80\x8a", "\xe2\x80\xa8",
    "\xe2\x80\xa9", "\xe2\x80\xaf", "\xe2\x81\x9f", "\xe3\x80\x80"};

bool strip_one_space(std::string_view& text, bool from_front) {
    for (std::string_view space : kSpaces) {
        if (from_front && text.starts_with(space)) {
            text.remove_prefix(space.size());
            return true;
        }
        if (!from_front && text.ends_with(space)) {
            text.remove_suffix(space.size());
            return true;
        }
    }
    return false;
}

// Only ASCII needs folding: no character outside ASCII lower-cases to the
// ASCII letters of "sandbox" or "showcase" (the Kelvin sign, the one that
// lower-cases to an ASCII letter, becomes "k"), so full Unicode lower-casing
// decides the same way.
bool equals_lowercased(std::string_view text, std::string_view lower_word) {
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
    while (strip_one_space(text, true)) {
    }
    while (strip_one_space(text, false)) {
    }
    if (equals_lowercased(text, "sandbox")) return "sandbox";
    if (equals_lowercased(text, "showcase")) return "showcase";
    return "live";
}

bool is_exact_mode_word(std::string_view text) {
    return text == "live" || text == "sandbox" || text == "showcase";
}

}  // namespace vexa::provider_limits
