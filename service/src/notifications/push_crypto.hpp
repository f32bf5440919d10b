// The primitives Web Push is made of, over OpenSSL's libcrypto: P-256 keys
// as raw bytes, ECDH, HKDF-SHA-256, AES-128-GCM and ES256 signatures in the
// JOSE form (r || s). Byte strings travel as std::string.
// Failures carry kPushCryptoFailed; callers map them to their own texts.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "support/result.hpp"

typedef struct evp_pkey_st EVP_PKEY;

namespace vexa::service::notifications::push_crypto {

inline constexpr std::size_t kPrivateKeyBytes = 32;
inline constexpr std::size_t kPublicKeyBytes = 65;  // 0x04 || X || Y

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const;
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct KeyPair {
    Pkey key;
    std::string private_key;  // raw scalar, 32 bytes
    std::string public_key;   // uncompressed point, 65 bytes
};

Result<KeyPair> generate_key();
// Refuses a scalar outside [1, n-1]; the public point is derived.
Result<KeyPair> key_from_private(std::string_view raw_private);
// Refuses a point that is not on the curve.
Result<Pkey> key_from_public(std::string_view raw_public);

// The 32-byte shared secret (the X coordinate of own * peer).
Result<std::string> ecdh(EVP_PKEY* own, EVP_PKEY* peer);

Result<std::string> hkdf_sha256(std::string_view salt, std::string_view ikm, std::string_view info, std::size_t length);

// Ciphertext followed by the 16-byte tag.
Result<std::string> aes128gcm_seal(std::string_view key, std::string_view nonce, std::string_view plaintext);

// ES256 over message: 64 bytes, r then s, each left-padded to 32 bytes.
Result<std::string> es256_sign(EVP_PKEY* key, std::string_view message);

}  // namespace vexa::service::notifications::push_crypto
