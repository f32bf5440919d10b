/*
 * Returns the first refusal that applies, or nullopt on acceptance. Secrets are measured in bytes
 * and labels in code points, so an accented letter uses up one place of a label, not two.
 */
#include "vault/credential_check.hpp"

#include "support/ascii.hpp"
#include "support/utf8.hpp"

namespace vexa::service {

namespace {
constexpr std::size_t kMinSecret = 6;
constexpr std::size_t kMaxSecret = 4096;

// Counts bytes that are not 10xxxxxx continuation bytes: "é" (C3 A9) gives 1. Stray continuation
// bytes count 0, so label_refusal still needs its UTF-8 check.
std::size_t code_points(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}
}  // namespace

std::optional<std::string> secret_refusal(std::string_view s) {
    if (s.size() < kMinSecret) return "Paste the full credential.";
    // Comes before the length check so that a long pasted sentence is told about its spaces.
    for (char c : s)
        if (is_ascii_whitespace(c)) return "Credentials cannot contain spaces.";
    if (s.size() > kMaxSecret) return "Credential is too long.";
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e)
            return "Credentials must be printable ASCII.";
    return std::nullopt;
}

std::optional<std::string> label_refusal(std::string_view label) {
    if (code_points(label) > kMaxCredentialLabel) return "Label is too long (48 max).";
    if (!is_valid_utf8(label)) return "Label must be UTF-8 text.";
    return std::nullopt;
}

}  // namespace vexa::service
