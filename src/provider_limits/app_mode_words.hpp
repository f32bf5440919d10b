// The three app modes as the provider-state files name them. Loads accept any
// text and fold it onto a mode; saves accept only the exact words.
#pragma once

#include <string_view>

namespace vexa::provider_limits {

// Trims Unicode white space from both ends and lower-cases; "sandbox" and
// "showcase" stay, everything else (the empty text too) is "live".
std::string_view normalize_app_mode(std::string_view text);

// "live", "sandbox" or "showcase", byte for byte.
bool is_exact_mode_word(std::string_view text);

}  // namespace vexa::provider_limits
