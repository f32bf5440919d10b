// The three app modes and the one rule that turns any text into one of them.
// Used wherever a mode arrives as free text: the mode switch, the cockpit
// preferences loader and the provider-state files; saves of provider state
// take only the exact words.
#pragma once

#include <string_view>

namespace vexa::app_state {

inline constexpr std::string_view kModeLive = "live";
inline constexpr std::string_view kModeSandbox = "sandbox";
inline constexpr std::string_view kModeShowcase = "showcase";

// Trimmed of Unicode white space and lower-cased, "sandbox" and "showcase"
// stay; everything else, the empty text included, is "live".
std::string_view normalize_app_mode(std::string_view text);

// "live", "sandbox" or "showcase", byte for byte.
bool is_exact_mode_word(std::string_view text);

}  // namespace vexa::app_state
