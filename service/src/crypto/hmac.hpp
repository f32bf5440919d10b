// HMAC-SHA-256 over a message given in pieces (fed one after another, as if
// joined), as lower-case hex: webhook signatures and this device's keyed
// fingerprints.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace vexa::service {

std::string hmac_sha256_hex(std::string_view key, std::initializer_list<std::string_view> message);

}  // namespace vexa::service
