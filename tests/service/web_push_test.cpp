// Web Push encryption and VAPID tokens: the published aes128gcm example
// reproduced byte for byte, fresh keys and salt for every message, refused
// subscriptions and endpoints, a token checked by an independent
// verification (OpenSSL's ECDSA over the JOSE signature), and delivery to a
// loopback push service (node, tests/service/fake_push_service.mjs) that
// checks the token and decrypts with http_ece.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>

#include "crypto/base64.hpp"
#include "notifications/push_crypto.hpp"
#include "notifications/vapid.hpp"
#include "notifications/web_push.hpp"
#include "service/reporting_process.hpp"

namespace {

using namespace std::chrono_literals;
namespace np = vexa::service::notifications;
namespace crypto = vexa::service::notifications::push_crypto;
using vexa::service::base64url_decode;
using vexa::service::base64url_encode;
// The service these pushes are sent for listens on a port no fake uses.
const vexa::service::outbound::OwnListener kNotOurs{"127.0.0.1", 9};

std::string decoded(std::string_view text) {
    auto out = base64url_decode(text);
    EXPECT_TRUE(out) << text;
    return out.value_or("");
}

// The example of the aes128gcm Web Push encryption document (RFC 8291, A).
struct Example {
    const char* plaintext = "When I grow up, I want to be a watermelon";
    const char* sender_private = "yfWPiYE-n46HLnH0KqZOF1fJJU3MYrct3AELtAQ-oRw";
    const char* sender_public =
        "BP4z9KsN6nGRTbVYI_c7VJSPQTBtkgcy27mlmlMoZIIgDll6e3vCYLocInmYWAmS6TlzAC8wEqKK6PBru3jl7A8";
    const char* subscriber_public =
        "BCVxsr7N_eNgVRqvHtD0zTZsEc6-VV-JvLexhqUzORcxaOzi6-AYWXvTBHm4bjyPjs7Vd8pZGH6SRpkNtoIAiw4";
    const char* auth = "BTBZMqHH6r4Tts7J_aSIgg";
    const char* salt = "DGv6ra1nlYgDCS1FRnbzlw";
    const char* message =
        "DGv6ra1nlYgDCS1FRnbzlwAAEABBBP4z9KsN6nGRTbVYI_"
        "c7VJSPQTBtkgcy27mlmlMoZIIgDll6e3vCYLocInmYWAmS6TlzAC8wEqKK6PBru3jl"
        "7A_yl95bQpu6cVPTpK4Mqgkf1CXztLVBSt2Ks3oZwbuwXPXLWyouBWLVWGNWQexSgSxsj_Qulcy4a-fN";
};

TEST(WebPush, ReproducesThePublishedExampleByteForByte) {
    const Example ex;
    auto sender = crypto::key_from_private(decoded(ex.sender_private));
    ASSERT_TRUE(sender);
    EXPECT_EQ(base64url_encode(sender->public_key), ex.sender_public);

    const np::PushSubscription to{"https://push.example.net/x", ex.subscriber_public, ex.auth};
    auto body = np::encrypt_push_payload(to, ex.plaintext, decoded(ex.sender_private), decoded(ex.salt));
    ASSERT_TRUE(body) << body.error().message;
    EXPECT_EQ(base64url_encode(*body), ex.message);
}

TEST(WebPush, EveryMessageHasAFreshSenderKeyAndSalt) {
    const Example ex;
    const np::PushSubscription to{"https://push.example.net/x", ex.subscriber_public, ex.auth};
    auto a = np::encrypt_push_payload(to, "same text");
    auto b = np::encrypt_push_payload(to, "same text");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), 86u + 9 + 1 + 16);
    EXPECT_NE(a->substr(0, 16), b->substr(0, 16)) << "salt";
    EXPECT_NE(a->substr(21, 65), b->substr(21, 65)) << "sender key";
    EXPECT_EQ(a->substr(16, 5), std::string("\x00\x00\x10\x00\x41", 5)) << "record size 4096, key id of 65 bytes";
}

TEST(WebPush, RefusesBadSubscriptionsAndOversizedText) {
    const Example ex;
    struct Case {
        np::PushSubscription sub;
        std::size_t size;
        const char* message;
    };
    const std::string point_off_curve = base64url_encode(std::string(1, '\x04') + std::string(64, '\x01'));
    const Case cases[] = {
        {{"https://p.example/x", ex.subscriber_public, ex.auth}, np::kMaxPushPlaintext + 1, np::kPayloadTooLarge},
        {{"https://p.example/x", point_off_curve, ex.auth}, 4, np::kBadSubscription},
        {{"https://p.example/x", ex.subscriber_public, "BTBZMqHH6r4Tts7J"}, 4, np::kBadSubscription},
        {{"https://p.example/x", "not base64!", ex.auth}, 4, np::kBadSubscription},
        {{"https://p.example/x", "", ex.auth}, 4, np::kBadSubscription},
    };
    for (const auto& c : cases) {
        auto out = np::encrypt_push_payload(c.sub, std::string(c.size, 'x'));
        ASSERT_FALSE(out) << c.sub.p256dh;
        EXPECT_EQ(out.error().message, c.message) << c.sub.p256dh;
    }
    auto fits = np::encrypt_push_payload(cases[0].sub, std::string(np::kMaxPushPlaintext, 'x'));
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->size(), 4096u) << "the whole body fits the 4096 bytes every push service takes";
    auto padded =
        np::encrypt_push_payload({"https://p.example/x", ex.subscriber_public, "BTBZMqHH6r4Tts7J_aSIgg=="}, "x");
    EXPECT_TRUE(padded) << "padded base64url is taken too";
}

TEST(Vapid, OriginsOfEndpoints) {
    struct Case {
        const char* endpoint;
        const char* origin;  // nullptr: refused
    };
    const Case cases[] = {
        {"https://fcm.googleapis.com/fcm/send/abc", "https://fcm.googleapis.com"},
        {"HTTPS://Updates.Push.Services.Mozilla.com:443/wpush/v2/x", "https://updates.push.services.mozilla.com"},
        {"https://web.push.apple.com:8443/x?y", "https://web.push.apple.com:8443"},
        {"http://127.0.0.1:4100/push/1", "http://127.0.0.1:4100"},
        {"http://localhost:4100/push/1", "http://localhost:4100"},
        {"http://[::1]:4100/push/1", "http://[::1]:4100"},
        {"http://push.example.net/x", nullptr},
        {"ftp://push.example.net/x", nullptr},
        {"https://user@push.example.net/x", nullptr},
        {"https://push.example.net:99999/x", nullptr},
        {"https:///x", nullptr},
        {"https://push.exa\nmple/x", nullptr},
        {"push.example.net/x", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        auto origin = np::push_endpoint_origin(c.endpoint);
        if (c.origin) {
            ASSERT_TRUE(origin) << c.endpoint;
            EXPECT_EQ(*origin, c.origin);
        } else {
            ASSERT_FALSE(origin) << c.endpoint;
            EXPECT_EQ(origin.error().message, np::kBadEndpoint);
        }
    }
}

// Verifies a JOSE ES256 signature with OpenSSL directly: r || s back to DER.
bool verify_es256(const std::string& public_key, const std::string& input, const std::string& signature) {
    if (signature.size() != 64) return false;
    auto key = crypto::key_from_public(public_key);
    if (!key) return false;
    ECDSA_SIG* sig = ECDSA_SIG_new();
    const auto* raw = reinterpret_cast<const unsigned char*>(signature.data());
    ECDSA_SIG_set0(sig, BN_bin2bn(raw, 32, nullptr), BN_bin2bn(raw + 32, 32, nullptr));
    unsigned char* der = nullptr;
    const int der_len = i2d_ECDSA_SIG(sig, &der);
    ECDSA_SIG_free(sig);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key->get()) == 1 &&
        EVP_DigestVerify(ctx, der, der_len, reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
    EVP_MD_CTX_free(ctx);
    OPENSSL_free(der);
    return ok;
}

TEST(Vapid, TokenIsSignedForTheEndpointOriginAndExpiresWithinADay) {
    auto key = np::generate_vapid_key();
    ASSERT_TRUE(key) << key.error().message;
    EXPECT_EQ(decoded(key->public_key).size(), 65u);
    EXPECT_EQ(decoded(key->private_key).size(), 32u);

    auto header = np::vapid_authorization(*key, "https://push.example.net:8443/send/abc", "mailto:ops@example.com");
    ASSERT_TRUE(header) << header.error().message;
    const std::string prefix = "vapid t=";
    const std::string k_part = ", k=" + key->public_key;
    ASSERT_TRUE(header->starts_with(prefix));
    ASSERT_TRUE(header->ends_with(k_part));
    const std::string token = header->substr(prefix.size(), header->size() - prefix.size() - k_part.size());

    const auto dot1 = token.find('.');
    const auto dot2 = token.rfind('.');
    ASSERT_NE(dot1, dot2);
    const auto head = nlohmann::json::parse(decoded(token.substr(0, dot1)));
    const auto claims = nlohmann::json::parse(decoded(token.substr(dot1 + 1, dot2 - dot1 - 1)));
    EXPECT_EQ(head["alg"], "ES256");
    EXPECT_EQ(head["typ"], "JWT");
    EXPECT_EQ(claims["aud"], "https://push.example.net:8443");
    EXPECT_EQ(claims["sub"], "mailto:ops@example.com");
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const auto exp = claims["exp"].get<std::int64_t>();
    EXPECT_GT(exp, now);
    EXPECT_LE(exp, now + 24 * 3600);
    EXPECT_TRUE(verify_es256(decoded(key->public_key), token.substr(0, dot2), decoded(token.substr(dot2 + 1))));

    auto other = np::generate_vapid_key();
    ASSERT_TRUE(other);
    EXPECT_FALSE(verify_es256(decoded(other->public_key), token.substr(0, dot2), decoded(token.substr(dot2 + 1))))
        << "the signature belongs to this key only";
}

TEST(Vapid, RefusesABadKeySubjectOrEndpoint) {
    auto key = np::generate_vapid_key();
    ASSERT_TRUE(key);
    np::VapidKey mismatched{key->private_key, np::generate_vapid_key()->public_key};
    struct Case {
        np::VapidKey key;
        const char* endpoint;
        const char* subject;
        const char* message;
    };
    const Case cases[] = {
        {mismatched, "https://p.example/x", "mailto:a@b.c", np::kBadVapidKey},
        {{"AAAA", key->public_key}, "https://p.example/x", "mailto:a@b.c", np::kBadVapidKey},
        {*key, "https://p.example/x", "ops@example.com", np::kBadVapidSubject},
        {*key, "https://p.example/x", "mailto:a@b.c\r\nX: y", np::kBadVapidSubject},
        {*key, "http://p.example/x", "mailto:a@b.c", np::kBadEndpoint},
    };
    for (const auto& c : cases) {
        auto out = np::vapid_authorization(c.key, c.endpoint, c.subject);
        ASSERT_FALSE(out) << c.subject;
        EXPECT_EQ(out.error().message, c.message) << c.subject;
    }
}

// The node push service and what it reported.
class FakePushService {
public:
    FakePushService() : process_({"node", VEXA_FAKE_PUSH_SERVICE}) {
        if (!process_.ready().empty()) ready = nlohmann::json::parse(process_.ready());
    }
    np::PushSubscription subscription(int status) const {
        const auto& s = ready["subscriptions"][std::to_string(status)];
        return {s["endpoint"], s["keys"]["p256dh"], s["keys"]["auth"]};
    }
    std::optional<nlohmann::json> next() { return process_.next(10s); }
    nlohmann::json ready;

private:
    vexa::test::ReportingProcess process_;
};

TEST(WebPushDelivery, AnIndependentPushServiceVerifiesAndDecrypts) {
    FakePushService push;
    ASSERT_TRUE(push.ready.is_object()) << "the node push service did not start (npm http_ece in web/)";
    auto key = np::generate_vapid_key();
    ASSERT_TRUE(key);
    struct Case {
        int status;
        bool delivered;
        bool gone;
        const char* detail;
    };
    const Case cases[] = {
        {201, true, false, np::kPushDelivered},
        {404, false, true, np::kPushGone},
        {410, false, true, np::kPushGone},
        {500, false, false, np::kPushFailed},
    };
    const std::string payload = R"({"title":"Spend alert","body":"OpenAI reached 92 % — code 481516"})";
    for (const auto& c : cases) {
        auto outcome =
            np::send_web_push(push.subscription(c.status), *key, "mailto:ops@example.com", payload, 60, kNotOurs);
        ASSERT_TRUE(outcome) << outcome.error().message;
        EXPECT_EQ(outcome->status, c.status);
        EXPECT_EQ(outcome->delivered(), c.delivered) << c.status;
        EXPECT_EQ(outcome->subscription_gone, c.gone) << c.status;
        EXPECT_EQ(outcome->detail, c.detail) << c.status;

        auto seen = push.next();
        ASSERT_TRUE(seen) << "the push service reported nothing for " << c.status;
        const auto& m = *seen;
        EXPECT_EQ(m["method"], "POST");
        EXPECT_EQ(m["plaintext"], payload) << m["decryptError"];
        EXPECT_TRUE(m["vapid"]["ok"].get<bool>()) << m["vapid"].dump();
        EXPECT_EQ(m["vapid"]["k"], key->public_key);
        EXPECT_EQ(m["vapid"]["aud"], push.ready["origin"]);
        EXPECT_EQ(m["vapid"]["sub"], "mailto:ops@example.com");
        EXPECT_EQ(m["headers"]["ttl"], "60");
        EXPECT_EQ(m["headers"]["contentEncoding"], "aes128gcm");
    }

    // Nothing reached a push service that is not there.
    auto closed =
        np::send_web_push({"http://127.0.0.1:1/push/x", push.subscription(201).p256dh, push.subscription(201).auth},
                          *key, "mailto:ops@example.com", payload, 60, kNotOurs);
    ASSERT_FALSE(closed);
}

}  // namespace
