// Base64 in the two alphabets the service speaks: the standard one with
// padding (HTTP Basic credentials, MIME bodies and encoded words, sealed
// values kept in JSON) and the URL-safe one without padding (JWTs, Web Push
// keys). Decoding refuses anything outside the alphabet, so a value read
// back from outside is either whole or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa::service {

std::string base64_encode(std::string_view bytes);
// Padding is required, as the encoder writes it.
std::optional<std::string> base64_decode(std::string_view text);

// Without padding; decoding also takes padded input.
std::string base64url_encode(std::string_view bytes);
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace vexa::service
