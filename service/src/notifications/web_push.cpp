#include "notifications/web_push.hpp"

#include <sodium.h>

#include <algorithm>
#include <chrono>

#include "crypto/base64.hpp"
#include "notifications/push_crypto.hpp"
#include "notifications/vapid.hpp"
#include "outbound/https_call.hpp"

namespace vexa::service::notifications {

namespace {

namespace crypto = push_crypto;

constexpr std::uint32_t kRecordSize = 4096;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kAuthBytes = 16;
constexpr int kMaxTtlSeconds = 28 * 24 * 3600;
constexpr auto kTokenLifetime = std::chrono::hours(12);

struct Subscriber {
    crypto::Pkey key;
    std::string public_key;  // raw point
    std::string auth;        // raw secret
};

Result<Subscriber> subscriber_of(const PushSubscription& subscription) {
    auto pub = base64url_decode(subscription.p256dh);
    auto auth = base64url_decode(subscription.auth);
    if (!pub || !auth || auth->size() != kAuthBytes) return fail(ErrorKind::InvalidInput, kBadSubscription);
    auto key = crypto::key_from_public(*pub);
    if (!key) return fail(ErrorKind::InvalidInput, kBadSubscription);
    return Subscriber{std::move(*key), std::move(*pub), std::move(*auth)};
}

std::string bytes_of(std::string_view text, char tail) {
    std::string out(text);
    out.push_back(tail);
    return out;
}

// One aes128gcm record: salt, record size, key id (the sender's public key),
// then the sealed plaintext followed by the last-record delimiter 0x02.
Result<std::string> seal(const Subscriber& to, const crypto::KeyPair& sender, std::string_view salt,
                         std::string_view plaintext) {
    VEXA_ASSIGN_OR_RETURN(std::string shared, crypto::ecdh(sender.key.get(), to.key.get()));
    const std::string key_info = bytes_of("WebPush: info", '\0') + to.public_key + sender.public_key;
    VEXA_ASSIGN_OR_RETURN(std::string ikm, crypto::hkdf_sha256(to.auth, shared, key_info, 32));
    VEXA_ASSIGN_OR_RETURN(std::string cek,
                          crypto::hkdf_sha256(salt, ikm, bytes_of("Content-Encoding: aes128gcm", '\0'), 16));
    VEXA_ASSIGN_OR_RETURN(std::string nonce,
                          crypto::hkdf_sha256(salt, ikm, bytes_of("Content-Encoding: nonce", '\0'), 12));
    sodium_memzero(shared.data(), shared.size());
    sodium_memzero(ikm.data(), ikm.size());
    VEXA_ASSIGN_OR_RETURN(std::string sealed, crypto::aes128gcm_seal(cek, nonce, bytes_of(plaintext, '\x02')));
    sodium_memzero(cek.data(), cek.size());

    std::string body(salt);
    for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<char>((kRecordSize >> shift) & 0xff));
    body.push_back(static_cast<char>(sender.public_key.size()));
    body += sender.public_key;
    body += sealed;
    return body;
}

Result<std::string> encrypt_with(const PushSubscription& subscription, std::string_view plaintext,
                                 const crypto::KeyPair& sender, std::string_view salt) {
    if (plaintext.size() > kMaxPushPlaintext) return fail(ErrorKind::InvalidInput, kPayloadTooLarge);
    VEXA_ASSIGN_OR_RETURN(Subscriber to, subscriber_of(subscription));
    return seal(to, sender, salt, plaintext);
}

PushOutcome outcome_of(int status) {
    PushOutcome out;
    out.status = status;
    if (status >= 200 && status < 300) {
        out.detail = kPushDelivered;
    } else if (status == 404 || status == 410) {
        out.subscription_gone = true;
        out.detail = kPushGone;
    } else if (status >= 500) {
        out.detail = kPushFailed;
    } else {
        // 4xx (a refused token, a message too large) and redirects, which a
        // push service has no reason to send.
        out.detail = kPushRejected;
    }
    return out;
}

}  // namespace

Result<void> check_subscription_keys(const PushSubscription& subscription) {
    auto pub = base64url_decode(subscription.p256dh);
    if (!pub || !crypto::key_from_public(*pub)) return fail(ErrorKind::InvalidInput, kBadSubscriberKey);
    auto auth = base64url_decode(subscription.auth);
    if (!auth || auth->size() != kAuthBytes) return fail(ErrorKind::InvalidInput, kBadSubscriberAuth);
    return ok();
}

Result<VapidKey> generate_vapid_key() {
    VEXA_ASSIGN_OR_RETURN(crypto::KeyPair pair, crypto::generate_key());
    VapidKey key{base64url_encode(pair.private_key), base64url_encode(pair.public_key)};
    sodium_memzero(pair.private_key.data(), pair.private_key.size());
    return key;
}

Result<std::string> encrypt_push_payload(const PushSubscription& subscription, std::string_view plaintext) {
    VEXA_ASSIGN_OR_RETURN(crypto::KeyPair sender, crypto::generate_key());
    std::string salt(kSaltBytes, '\0');
    randombytes_buf(salt.data(), salt.size());
    return encrypt_with(subscription, plaintext, sender, salt);
}

Result<std::string> encrypt_push_payload(const PushSubscription& subscription, std::string_view plaintext,
                                         std::string_view sender_private_key, std::string_view salt) {
    if (salt.size() != kSaltBytes) return fail(ErrorKind::InvalidInput, kPushCryptoFailed);
    VEXA_ASSIGN_OR_RETURN(crypto::KeyPair sender, crypto::key_from_private(sender_private_key));
    return encrypt_with(subscription, plaintext, sender, salt);
}

Result<std::string> vapid_authorization(const VapidKey& key, std::string_view endpoint, std::string_view subject) {
    VEXA_ASSIGN_OR_RETURN(std::string audience, push_endpoint_origin(endpoint));
    const auto expires = std::chrono::system_clock::now() + kTokenLifetime;
    const auto expires_unix = std::chrono::duration_cast<std::chrono::seconds>(expires.time_since_epoch()).count();
    VEXA_ASSIGN_OR_RETURN(std::string token, vapid_token(key, audience, subject, expires_unix));
    return "vapid t=" + token + ", k=" + key.public_key;
}

Result<PushOutcome> send_web_push(const PushSubscription& subscription, const VapidKey& key, std::string_view subject,
                                  std::string_view payload, int ttl_seconds, const outbound::OwnListener& own) {
    VEXA_ASSIGN_OR_RETURN(std::string authorization, vapid_authorization(key, subscription.endpoint, subject));
    VEXA_ASSIGN_OR_RETURN(std::string body, encrypt_push_payload(subscription, payload));

    outbound::Request request;
    request.method = "POST";
    request.url = subscription.endpoint;
    request.headers = {
        {"Authorization", std::move(authorization)},
        {"Content-Encoding", "aes128gcm"},
        {"Content-Type", "application/octet-stream"},
        {"TTL", std::to_string(std::clamp(ttl_seconds, 0, kMaxTtlSeconds))},
    };
    request.body = std::move(body);
    request.max_answer_bytes = 64 * 1024;
    VEXA_ASSIGN_OR_RETURN(outbound::Answer answer, outbound::call(request, own));
    return outcome_of(answer.status);
}

}  // namespace vexa::service::notifications
