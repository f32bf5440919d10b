// The three app modes and the one rule that turns any text into one of them.
// Used wherever a mode arrives as free text: the mode switch, the cockpit
// preferences loader and the provider-state file naming.
#pragma once

#include <string>
#include <string_view>

namespace vexa::prefs {

inline constexpr std::string_view kModeLive = "live";
inline constexpr std::string_view kModeSandbox = "sandbox";
inline constexpr std::string_view kModeShowcase = "showcase";

// Drops every Unicode White_Space character from both ends of UTF-8 text.
// Bytes that do not decode are kept (they are never white space).
std::string_view trim_unicode_whitespace(std::string_view text);

// Trimmed and lower-cased, "sandbox" and "showcase" stay; everything else,
// the empty text included, is "live".
std::string normalize_app_mode(std::string_view text);

}  // namespace vexa::prefs
