// The three app modes. Every stored row carries its mode, so a demonstration
// (showcase, sandbox) never reads or writes what live mode keeps.
#pragma once

#include <optional>
#include <string_view>

namespace vexa::service {

enum class AppMode { Live, Showcase, Sandbox };

// Exact lower-case words only; anything else is not a mode.
std::optional<AppMode> parse_app_mode(std::string_view word);
std::string_view app_mode_word(AppMode mode);
inline bool is_demo_mode(AppMode mode) { return mode != AppMode::Live; }

}  // namespace vexa::service
