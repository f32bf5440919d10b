#include "crypto/secret_box.hpp"

#include <sys/stat.h>
#include <cerrno>

#include <sodium.h>

#include "crypto/hmac.hpp"
#include "support/atomic_file.hpp"

namespace vexa::service {

Result<SecretBox> SecretBox::open_or_create(const std::string& key_path) {
    SecretBox box;
    struct stat st {};
    if (::stat(key_path.c_str(), &st) == 0) {
        VEXA_ASSIGN_OR_RETURN(box.key_, read_file(key_path, 1024));
        if (box.key_.size() != crypto_secretbox_KEYBYTES)
            return fail(ErrorKind::InvalidInput, "secret key file has the wrong size");
        return box;
    }
    if (errno != ENOENT) return fail(os_error("stat", errno));
    box.key_.resize(crypto_secretbox_KEYBYTES);
    randombytes_buf(box.key_.data(), box.key_.size());
    VEXA_TRY(write_file_atomic(key_path, box.key_, 0600));
    return box;
}

SecretBox::~SecretBox() {
    if (!key_.empty()) sodium_memzero(key_.data(), key_.size());
}

SealedValue SecretBox::seal(std::string_view plain) const {
    SealedValue v;
    v.nonce.resize(crypto_secretbox_NONCEBYTES);
    randombytes_buf(v.nonce.data(), v.nonce.size());
    v.sealed.resize(plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(v.sealed.data()),
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          reinterpret_cast<const unsigned char*>(v.nonce.data()),
                          reinterpret_cast<const unsigned char*>(key_.data()));
    return v;
}

Result<std::string> SecretBox::open(const SealedValue& value) const {
    if (value.nonce.size() != crypto_secretbox_NONCEBYTES || value.sealed.size() < crypto_secretbox_MACBYTES)
        return fail(ErrorKind::InvalidInput, "sealed value is malformed");
    std::string plain(value.sealed.size() - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                   reinterpret_cast<const unsigned char*>(value.sealed.data()), value.sealed.size(),
                                   reinterpret_cast<const unsigned char*>(value.nonce.data()),
                                   reinterpret_cast<const unsigned char*>(key_.data())) != 0)
        return fail(ErrorKind::InvalidInput, "sealed value does not open with this key");
    return plain;
}

std::string SecretBox::keyed_digest(std::string_view purpose, std::string_view value) const {
    return hmac_sha256_hex(key_, {purpose, std::string_view("\0", 1), value});
}

std::string mask_secret(std::string_view key) {
    if (key.size() < 12) return "****";
    return std::string(key.substr(0, 4)) + "..." + std::string(key.substr(key.size() - 4));
}

}  // namespace vexa::service
