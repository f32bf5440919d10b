// The service's one base64 pair in both alphabets and its HMAC-SHA-256 hex,
// against known answers (RFC 4648 and RFC 4231 examples, Python's hmac).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "crypto/base64.hpp"
#include "crypto/hmac.hpp"
#include "crypto/secret_box.hpp"
#include "support/temp_dir.hpp"

namespace vexa::service {
namespace {

TEST(Base64, EncodesBothAlphabetsAndReadsThemBack) {
    struct Case {
        std::string bytes;
        const char* standard;
        const char* url_safe;
    };
    // The bytes FB FF FE split into the six-bit values 62, 63, 63, 62, the two places where the
    // alphabets differ, giving "+//+" and "-__-". The one- and two-byte inputs show that only the
    // standard form is padded.
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"\xfb\xff\xfe", "+//+", "-__-"},
        {"AC123:tok", "QUMxMjM6dG9r", "QUMxMjM6dG9r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.bytes), c.standard);
        EXPECT_EQ(base64url_encode(c.bytes), c.url_safe);
        EXPECT_EQ(base64_decode(c.standard), c.bytes) << c.standard;
        EXPECT_EQ(base64url_decode(c.url_safe), c.bytes) << c.url_safe;
    }
    EXPECT_EQ(base64url_decode("Zg=="), "f") << "padded URL-safe text is taken too";
}

TEST(Base64, RefusesTextOutsideItsAlphabet) {
    // "Zg" is refused for its missing padding, although the URL-safe decoder accepts it. Each
    // decoder also rejects the other alphabet's characters, embedded spaces and anything after the
    // padding.
    for (const char* text : {"Zg", "-__-", "Zm9v!", "Zm 9v", "Zg==x"})
        EXPECT_EQ(base64_decode(text), std::nullopt) << text;
    for (const char* text : {"+//+", "Zm9v!", "Zm 9v", "Zg=x"}) EXPECT_EQ(base64url_decode(text), std::nullopt) << text;
}

TEST(HmacSha256Hex, PiecesReadAsOneMessage) {
    const std::string rfc = "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843";
    EXPECT_EQ(hmac_sha256_hex("Jefe", {"what do ya want for nothing?"}), rfc);
    // The split, including an empty piece, must not alter the digest: pieces are joined without
    // any separator or length.
    EXPECT_EQ(hmac_sha256_hex("Jefe", {"what do ya ", "want for", "", " nothing?"}), rfc);
}

TEST(SecretBox, KeyedDigestIsTheHmacOfPurposeZeroValue) {
    test::TempDir dir("vexa-crypto");
    std::string key;
    // The key file holds the 32 raw bytes 0 to 31. They are appended one by one because the first
    // is zero, which would end a C string literal at once.
    for (int i = 0; i < 32; ++i) key.push_back(static_cast<char>(i));
    dir.write("secret.key", key);
    auto box = SecretBox::open_or_create(dir.file("secret.key"));
    ASSERT_TRUE(box) << box.error().message;
    // Python: hmac.new(bytes(range(32)), b"receipt:live:email\0" b"123456", "sha256").
    EXPECT_EQ(box->keyed_digest("receipt:live:email", "123456"),
              "212943659de141c48b1c46d6dcb58e1f2e0e9cfa08095d5d91a53d19bbbe5ff1");
}

}  // namespace
}  // namespace vexa::service
