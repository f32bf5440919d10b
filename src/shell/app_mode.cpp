#include "shell/app_mode.hpp"

#include <cstdint>
#include <optional>

namespace vexa::shell {

namespace {

struct Decoded {
    std::uint32_t code_point;
    std::size_t length;
};

// One UTF-8 sequence at the start of text; nullopt for malformed bytes, which
// are then never taken for white space.
std::optional<Decoded> decode_first(std::string_view text) {
    const auto b0 = static_cast<unsigned char>(text[0]);
    std::size_t len;
    std::uint32_t cp;
    if (b0 < 0x80) return Decoded{b0, 1};
    if ((b0 & 0xe0) == 0xc0) { len = 2; cp = b0 & 0x1f; }
    else if ((b0 & 0xf0) == 0xe0) { len = 3; cp = b0 & 0x0f; }
    else if ((b0 & 0xf8) == 0xf0) { len = 4; cp = b0 & 0x07; }
    else return std::nullopt;
    if (text.size() < len) return std::nullopt;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xc0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (b & 0x3f);
    }
    return Decoded{cp, len};
}

// The Unicode White_Space property.
bool is_unicode_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0d) || cp == 0x20 || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
           cp == 0x3000;
}

std::string_view trim_leading(std::string_view text) {
    while (!text.empty()) {
        const auto d = decode_first(text);
        if (!d || !is_unicode_space(d->code_point)) break;
        text.remove_prefix(d->length);
    }
    return text;
}

// White space at the end: step back to the start of the last sequence.
std::string_view trim_trailing(std::string_view text) {
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xc0) == 0x80 && text.size() - start < 4)
            --start;
        const auto d = decode_first(text.substr(start));
        if (!d || start + d->length != text.size() || !is_unicode_space(d->code_point)) break;
        text.remove_suffix(d->length);
    }
    return text;
}

// Compares after lower-casing. Only ASCII needs folding here: no character
// outside ASCII lower-cases to a text made only of the ASCII letters of
// "sandbox" or "showcase" (the Kelvin sign, the one non-ASCII character that
// lower-cases to an ASCII letter, becomes "k"), so full Unicode lower-casing
// gives the same answer.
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
    const std::string_view trimmed = trim_trailing(trim_leading(text));
    if (equals_lowercased(trimmed, "sandbox")) return "sandbox";
    if (equals_lowercased(trimmed, "showcase")) return "showcase";
    return "live";
}

std::string app_mode_changed_payload(std::string_view mode) {
    return std::string(R"({"mode":")") + std::string(mode) + "\"}";
}

Result<void> set_app_mode(std::string_view mode, const AppModeIo& io) {
    const std::string_view normalized = normalize_app_mode(mode);
    VEXA_TRY(io.store_current_mode(normalized));
    VEXA_TRY(io.emit_to_all(kAppModeChangedEvent, app_mode_changed_payload(normalized)));
    return ok();
}

}  // namespace vexa::shell
