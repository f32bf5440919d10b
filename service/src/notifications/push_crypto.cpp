#include "notifications/push_crypto.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/obj_mac.h>
#include <openssl/param_build.h>

#include "notifications/web_push.hpp"

namespace vexa::service::notifications::push_crypto {

namespace {

template <class T, void (*Free)(T*)>
struct FreeWith {
    void operator()(T* p) const { Free(p); }
};
using Bn = std::unique_ptr<BIGNUM, FreeWith<BIGNUM, BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, FreeWith<BN_CTX, BN_CTX_free>>;
using Group = std::unique_ptr<EC_GROUP, FreeWith<EC_GROUP, EC_GROUP_free>>;
using Point = std::unique_ptr<EC_POINT, FreeWith<EC_POINT, EC_POINT_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX, EVP_MD_CTX_free>>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, FreeWith<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Kdf = std::unique_ptr<EVP_KDF, FreeWith<EVP_KDF, EVP_KDF_free>>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, FreeWith<EVP_KDF_CTX, EVP_KDF_CTX_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, FreeWith<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, FreeWith<OSSL_PARAM, OSSL_PARAM_free>>;
using EcdsaSig = std::unique_ptr<ECDSA_SIG, FreeWith<ECDSA_SIG, ECDSA_SIG_free>>;

Unexpected crypto_failed() { return fail(ErrorKind::Other, kPushCryptoFailed); }

const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

Group p256() { return Group(EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1)); }

// A key from its parts; the private scalar is optional.
Result<Pkey> key_from_parts(std::string_view raw_public, const BIGNUM* priv) {
    ParamBld bld(OSSL_PARAM_BLD_new());
    if (!bld) return crypto_failed();
    if (!OSSL_PARAM_BLD_push_utf8_string(bld.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
        !OSSL_PARAM_BLD_push_octet_string(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, raw_public.data(), raw_public.size()) ||
        (priv && !OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PRIV_KEY, priv)))
        return crypto_failed();
    Params params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0) return crypto_failed();
    EVP_PKEY* raw = nullptr;
    if (EVP_PKEY_fromdata(ctx.get(), &raw, priv ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params.get()) <= 0)
        return crypto_failed();
    return Pkey(raw);
}

Result<std::string> uncompressed_point(const EC_GROUP* group, const EC_POINT* point, BN_CTX* ctx) {
    std::string out(kPublicKeyBytes, '\0');
    if (EC_POINT_point2oct(group, point, POINT_CONVERSION_UNCOMPRESSED, bytes(out), out.size(), ctx) != out.size())
        return crypto_failed();
    return out;
}

}  // namespace

void PkeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

Result<KeyPair> generate_key() {
    EVP_PKEY* raw = EVP_EC_gen("P-256");
    if (!raw) return crypto_failed();
    KeyPair pair{Pkey(raw), std::string(kPrivateKeyBytes, '\0'), std::string(kPublicKeyBytes, '\0')};
    BIGNUM* priv = nullptr;
    if (!EVP_PKEY_get_bn_param(raw, OSSL_PKEY_PARAM_PRIV_KEY, &priv)) return crypto_failed();
    Bn owned(priv);
    std::size_t length = 0;
    if (BN_bn2binpad(priv, bytes(pair.private_key), static_cast<int>(kPrivateKeyBytes)) < 0 ||
        !EVP_PKEY_get_octet_string_param(raw, OSSL_PKEY_PARAM_PUB_KEY, bytes(pair.public_key), kPublicKeyBytes,
                                         &length) ||
        length != kPublicKeyBytes || pair.public_key[0] != 0x04)
        return crypto_failed();
    return pair;
}

Result<KeyPair> key_from_private(std::string_view raw_private) {
    if (raw_private.size() != kPrivateKeyBytes) return crypto_failed();
    Group group = p256();
    BnCtx ctx(BN_CTX_new());
    Bn priv(BN_bin2bn(bytes(raw_private), static_cast<int>(raw_private.size()), nullptr));
    if (!group || !ctx || !priv) return crypto_failed();
    if (BN_is_zero(priv.get()) || BN_cmp(priv.get(), EC_GROUP_get0_order(group.get())) >= 0) return crypto_failed();
    Point point(EC_POINT_new(group.get()));
    if (!point || !EC_POINT_mul(group.get(), point.get(), priv.get(), nullptr, nullptr, ctx.get()))
        return crypto_failed();
    VEXA_ASSIGN_OR_RETURN(std::string pub, uncompressed_point(group.get(), point.get(), ctx.get()));
    VEXA_ASSIGN_OR_RETURN(Pkey key, key_from_parts(pub, priv.get()));
    return KeyPair{std::move(key), std::string(raw_private), std::move(pub)};
}

Result<Pkey> key_from_public(std::string_view raw_public) {
    if (raw_public.size() != kPublicKeyBytes || raw_public[0] != 0x04) return crypto_failed();
    Group group = p256();
    Point point(group ? EC_POINT_new(group.get()) : nullptr);
    // oct2point refuses a point off the curve.
    if (!point || !EC_POINT_oct2point(group.get(), point.get(), bytes(raw_public), raw_public.size(), nullptr))
        return crypto_failed();
    return key_from_parts(raw_public, nullptr);
}

Result<std::string> ecdh(EVP_PKEY* own, EVP_PKEY* peer) {
    PkeyCtx ctx(EVP_PKEY_CTX_new(own, nullptr));
    std::size_t length = 0;
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) <= 0 || EVP_PKEY_derive_set_peer(ctx.get(), peer) <= 0 ||
        EVP_PKEY_derive(ctx.get(), nullptr, &length) <= 0 || length != 32)
        return crypto_failed();
    std::string secret(length, '\0');
    if (EVP_PKEY_derive(ctx.get(), bytes(secret), &length) <= 0 || length != 32) return crypto_failed();
    return secret;
}

Result<std::string> hkdf_sha256(std::string_view salt, std::string_view ikm, std::string_view info,
                                std::size_t length) {
    Kdf kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    KdfCtx ctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!ctx) return crypto_failed();
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(ikm.data()), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    std::string out(length, '\0');
    if (EVP_KDF_derive(ctx.get(), bytes(out), out.size(), params) <= 0) return crypto_failed();
    return out;
}

Result<std::string> aes128gcm_seal(std::string_view key, std::string_view nonce, std::string_view plaintext) {
    if (key.size() != 16 || nonce.size() != 12) return crypto_failed();
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    std::string out(plaintext.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, bytes(key), bytes(nonce)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), bytes(out), &written, bytes(plaintext), static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), bytes(out) + written, &tail) != 1 ||
        static_cast<std::size_t>(written + tail) != plaintext.size() ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, bytes(out) + plaintext.size()) != 1)
        return crypto_failed();
    return out;
}

Result<std::string> es256_sign(EVP_PKEY* key, std::string_view message) {
    MdCtx ctx(EVP_MD_CTX_new());
    std::size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, bytes(message), message.size()) != 1)
        return crypto_failed();
    std::string der(length, '\0');
    if (EVP_DigestSign(ctx.get(), bytes(der), &length, bytes(message), message.size()) != 1) return crypto_failed();
    const unsigned char* p = bytes(der);
    EcdsaSig sig(d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(length)));
    if (!sig) return crypto_failed();
    std::string out(64, '\0');
    if (BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), bytes(out), 32) != 32 ||
        BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), bytes(out) + 32, 32) != 32)
        return crypto_failed();
    return out;
}

}  // namespace vexa::service::notifications::push_crypto
