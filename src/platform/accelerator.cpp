/*
 * Turns a shortcut text into modifier bits and an X keysym name. The parser cuts the text at each
 * '+', treats every piece before the last as a modifier and the last one as the key, and leaves
 * the spelling of both to two lookup helpers. Those helpers signal an unknown name with 0 or an
 * empty string, which the parser turns into an error quoting the whole text.
 */
#include "platform/accelerator.hpp"

#include <array>
#include <utility>

#include "support/ascii.hpp"

namespace platform {
namespace {

using vexa::ascii_lowercase;
using vexa::trim_ascii_whitespace;

// Expects a name already in lower case. Aliases share one bit, so "Ctrl+Control+M" counts as a
// repeated modifier and is refused.
std::uint8_t modifier_bit(const std::string& name) {
    static constexpr std::array<std::pair<std::string_view, Modifier>, 12> kModifiers{{
        {"ctrl", kModControl},
        {"control", kModControl},
        {"cmdorctrl", kModControl},
        {"commandorcontrol", kModControl},
        {"shift", kModShift},
        {"alt", kModAlt},
        {"option", kModAlt},
        {"super", kModSuper},
        {"meta", kModSuper},
        {"cmd", kModSuper},
        {"command", kModSuper},
        {"win", kModSuper},
    }};
    for (const auto& [text, bit] : kModifiers)
        if (name == text) return bit;
    return 0;
}

// Key names as shortcut tables write them, mapped to X keysym names.
std::string keysym_name(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 40> kNamed{{
        {"space", "space"},
        {"enter", "Return"},
        {"return", "Return"},
        {"tab", "Tab"},
        {"escape", "Escape"},
        {"esc", "Escape"},
        {"backspace", "BackSpace"},
        {"delete", "Delete"},
        {"del", "Delete"},
        {"insert", "Insert"},
        {"home", "Home"},
        {"end", "End"},
        {"pageup", "Page_Up"},
        {"pagedown", "Page_Down"},
        {"up", "Up"},
        {"down", "Down"},
        {"left", "Left"},
        {"right", "Right"},
        {"arrowup", "Up"},
        {"arrowdown", "Down"},
        {"arrowleft", "Left"},
        {"arrowright", "Right"},
        {"plus", "plus"},
        {"minus", "minus"},
        {"comma", "comma"},
        {"period", "period"},
        {"slash", "slash"},
        {"backquote", "grave"},
        {"-", "minus"},
        {"=", "equal"},
        {",", "comma"},
        {".", "period"},
        {"/", "slash"},
        {";", "semicolon"},
        {"'", "apostrophe"},
        {"[", "bracketleft"},
        {"]", "bracketright"},
        {"\\", "backslash"},
        {"`", "grave"},
        {"printscreen", "Print"},
    }};
    // Single letters and digits are their own keysym names in lower case, so "M" gives "m" and
    // they need no table entry.
    if (key.size() == 1 && vexa::is_ascii_alnum(key[0])) return ascii_lowercase(key);
    const std::string name = ascii_lowercase(key);
    // No name in the table starts with 'f', so giving up inside this branch hides no other key.
    // "f12" gives "F12", while "f25" is out of range and gives an empty name.
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int number = 0;
        for (std::size_t i = 1; i < name.size(); ++i) {
            if (!vexa::is_ascii_digit(name[i])) return {};
            number = number * 10 + (name[i] - '0');
        }
        if (number >= 1 && number <= 24) return "F" + std::to_string(number);
        return {};
    }
    for (const auto& [text, sym] : kNamed)
        if (name == text) return std::string(sym);
    return {};
}

}  // namespace

Result<Accelerator> parse_accelerator(std::string_view text) {
    const auto invalid = [&] {
        return vexa::fail(ErrorKind::InvalidInput, "invalid accelerator: " + std::string(text));
    };
    Accelerator accelerator;
    accelerator.text = std::string(text);
    std::string_view rest = trim_ascii_whitespace(text);
    if (rest.empty()) return invalid();
    // Each round drops one modifier and its '+', so the loop must end. "Ctrl+Shift+M" sets two
    // bits in two rounds, then finds no '+' and takes "M" as the key.
    while (true) {
        const auto plus = rest.find('+');
        const std::string_view token = trim_ascii_whitespace(rest.substr(0, plus));
        // Catches "Ctrl+" and "Ctrl++" alike, which is why the plus key has to be written as
        // "plus".
        if (token.empty()) return invalid();
        if (plus == std::string_view::npos) {
            accelerator.key = keysym_name(token);
            if (accelerator.key.empty()) return invalid();
            return accelerator;
        }
        const std::uint8_t bit = modifier_bit(ascii_lowercase(token));
        if (bit == 0 || (accelerator.modifiers & bit) != 0) return invalid();
        accelerator.modifiers = static_cast<std::uint8_t>(accelerator.modifiers | bit);
        rest = rest.substr(plus + 1);
    }
}

}  // namespace platform
