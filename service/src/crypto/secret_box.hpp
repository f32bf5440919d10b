// Seals stored provider API keys with XSalsa20-Poly1305 (crypto_secretbox)
// under a random 32-byte key kept in a 0600 file beside the database, so the
// database alone never holds a key in the clear.
//
// Other families read a stored key with load_provider_key (keys.hpp).
#pragma once

#include <string>
#include <string_view>

#include "support/result.hpp"

namespace vexa::service {

struct SealedValue {
    std::string nonce;
    std::string sealed;
};

class SecretBox {
public:
    // Reads the key file, creating it (0600) on first use.
    static Result<SecretBox> open_or_create(const std::string& key_path);
    SecretBox(SecretBox&&) noexcept = default;
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;
    ~SecretBox();

    SealedValue seal(std::string_view plain) const;
    Result<std::string> open(const SealedValue& value) const;
    // HMAC-SHA256 under this box's key of purpose, a zero byte and value, as
    // lower-case hex: a one-way fingerprint that only this device can make,
    // so a short value (a 6-digit code, a token) cannot be guessed from it.
    std::string keyed_digest(std::string_view purpose, std::string_view value) const;

private:
    SecretBox() = default;
    std::string key_;
};

// "sk-a...wxyz": four characters, "...", the last four; shorter keys hide fully.
std::string mask_secret(std::string_view key);

}  // namespace vexa::service
