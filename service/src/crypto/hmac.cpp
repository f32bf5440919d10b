#include "crypto/hmac.hpp"

#include <sodium.h>

namespace vexa::service {

std::string hmac_sha256_hex(std::string_view key, std::initializer_list<std::string_view> message) {
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    for (std::string_view piece : message)
        crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(piece.data()), piece.size());
    unsigned char mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_final(&st, mac);
    char hex[crypto_auth_hmacsha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
    return std::string(hex);
}

}  // namespace vexa::service
