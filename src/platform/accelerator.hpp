// Accelerator texts as shortcut tables write them ("Ctrl+Shift+M",
// "Alt+Shift+V", "CmdOrCtrl+F5"): modifiers joined by '+', then one key.
// Parsing is pure so the table can be checked without a display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace platform {

enum Modifier : std::uint8_t {
    kModShift = 1 << 0,
    kModControl = 1 << 1,
    kModAlt = 1 << 2,
    kModSuper = 1 << 3,
};

struct Accelerator {
    std::uint8_t modifiers = 0;  // Modifier bits
    std::string key;             // X keysym name: "m", "F5", "space", "Escape", "1"
    std::string text;            // the text as given, for messages
};

// Case-insensitive modifier names: Ctrl/Control/CmdOrCtrl/CommandOrControl,
// Shift, Alt/Option, Super/Meta/Cmd/Command. Fails on empty text, an unknown
// modifier or key, a repeated modifier or a missing key.
Result<Accelerator> parse_accelerator(std::string_view text);

}  // namespace platform
