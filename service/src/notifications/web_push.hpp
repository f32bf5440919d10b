// Web Push delivery to a browser's push service: the message is encrypted
// for the subscriber (aes128gcm content coding, ECDH P-256 with the
// subscription's p256dh key and auth secret, a fresh sender key and salt for
// every message, one record) and posted to the subscription's endpoint with
// a VAPID token (ES256 JWT for the endpoint's origin, valid at most 24 h).
//
// The service keeps one VAPID key; its public half is what a page hands the
// browser as applicationServerKey. Endpoints must be https; plain http is
// accepted for loopback hosts only, so tests can stand in a push service.
// Nothing here logs: endpoints, keys and payloads stay out of every message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "outbound/own_listener.hpp"
#include "support/result.hpp"

namespace vexa::service::notifications {

// As the browser's PushSubscription.toJSON() gives it: p256dh and auth are
// base64url (with or without padding).
struct PushSubscription {
    std::string endpoint;
    std::string p256dh;  // the subscriber's public key, an uncompressed P-256 point
    std::string auth;    // the 16-byte auth secret
};

// Both halves base64url without padding: the private key as the raw 32-byte
// scalar (store it sealed), the public key as the 65-byte uncompressed point.
struct VapidKey {
    std::string private_key;
    std::string public_key;
};

// What the push service answered. A 2xx status is a delivery; 404 and 410
// mean the subscription is gone for good and should be dropped.
struct PushOutcome {
    int status = 0;
    bool subscription_gone = false;
    std::string detail;  // a fixed text for the status class, never the peer's body
    bool delivered() const { return status >= 200 && status < 300; }
};

// The largest plaintext one 4096-byte record carries.
inline constexpr std::size_t kMaxPushPlaintext = 3993;

inline constexpr const char* kBadSubscription = "The push subscription is not valid.";
inline constexpr const char* kBadSubscriberKey =
    "The subscription's p256dh key is not a P-256 public key (an uncompressed point on the curve).";
inline constexpr const char* kBadSubscriberAuth = "The subscription's auth secret must be 16 bytes.";
inline constexpr const char* kBadVapidKey = "The Web Push key is not valid.";
inline constexpr const char* kBadVapidSubject = "The Web Push contact must be a mailto: or https: address.";
inline constexpr const char* kBadEndpoint = "The push endpoint must be an https address.";
inline constexpr const char* kPayloadTooLarge = "The message is too large for Web Push.";
inline constexpr const char* kPushCryptoFailed = "The message could not be encrypted.";

inline constexpr const char* kPushDelivered = "The push service accepted the message.";
inline constexpr const char* kPushGone = "The push service no longer knows this subscription.";
inline constexpr const char* kPushRejected = "The push service refused the message.";
inline constexpr const char* kPushFailed = "The push service failed to take the message.";

// Whether a message can be encrypted to a subscription's keys, checked when
// a browser subscribes so that a key no message could ever reach is never
// stored or counted: p256dh an uncompressed P-256 point on the curve, auth a
// 16-byte secret, both base64url. The error is one of the two texts above.
Result<void> check_subscription_keys(const PushSubscription& subscription);

// A fresh P-256 key pair for VAPID.
Result<VapidKey> generate_vapid_key();

// The aes128gcm body for this subscriber, with a fresh sender key and salt.
Result<std::string> encrypt_push_payload(const PushSubscription& subscription, std::string_view plaintext);

// The same with a fixed sender key (raw 32-byte private scalar) and 16-byte
// salt, both raw bytes: only for reproducing known answers in tests.
Result<std::string> encrypt_push_payload(const PushSubscription& subscription, std::string_view plaintext,
                                         std::string_view sender_private_key, std::string_view salt);

// The Authorization header value "vapid t=<jwt>, k=<public key>" for this
// endpoint, the token valid for 12 hours from now. subject is the contact
// the push service may use ("mailto:..." or an https URL).
Result<std::string> vapid_authorization(const VapidKey& key, std::string_view endpoint, std::string_view subject);

// Encrypts and posts one message (TTL in seconds, 0 to 2419200). A failure
// is returned only when nothing reached the push service (bad input, could
// not connect, certificate not trusted, timed out); every answer, good or
// bad, comes back as a PushOutcome.
Result<PushOutcome> send_web_push(const PushSubscription& subscription, const VapidKey& key, std::string_view subject,
                                  std::string_view payload, int ttl_seconds, const outbound::OwnListener& own);

}  // namespace vexa::service::notifications
