/*
 * Hashes the limits of a state into a short text for equality checks. limits_revision takes the
 * limit subset, renders it canonically, adds an end byte and runs siphash, which feeds the message
 * through a SipState eight bytes at a time. The result depends on the byte order, the round counts
 * and the end byte, so after a change to one of them, revisions already handed out no longer
 * match.
 */
#include "provider_limits/policy_revision.hpp"

#include <bit>

#include "provider_limits/canonical_json.hpp"

namespace vexa::provider_limits {

namespace {

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }
    void rounds(int n) {
        for (int i = 0; i < n; ++i) round();
    }
};

// Builds the word from single bytes, so the machine's own byte order does not matter: 01 02
// followed by six zero bytes gives 0x0201.
std::uint64_t load_le64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

}  // namespace

std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view message) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const std::size_t whole = message.size() - message.size() % 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        const std::uint64_t m = load_le64(message.data() + i);
        s.v3 ^= m;
        s.rounds(c_rounds);
        s.v0 ^= m;
    }
    // This block is absorbed even when no bytes are left over. For a message of 10 bytes it holds
    // 10 in its top byte and the two remaining bytes in its low 16 bits.
    std::uint64_t last = static_cast<std::uint64_t>(message.size() & 0xff) << 56;
    for (std::size_t i = whole; i < message.size(); ++i) {
        last |= static_cast<std::uint64_t>(static_cast<unsigned char>(message[i])) << (8 * (i - whole));
    }
    s.v3 ^= last;
    s.rounds(c_rounds);
    s.v0 ^= last;
    s.v2 ^= 0xff;
    s.rounds(d_rounds);
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::string limits_revision(const Json& state) {
    std::string message = canonical_text(canonical_json(limit_subset(state)));
    message.push_back(static_cast<char>(0xff));
    const std::uint64_t hash = siphash(1, 3, 0, 0, message);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out(16, '0');
    // i = 0 takes the lowest four bits to position 15, so leading zeros are kept.
    for (int i = 0; i < 16; ++i) out[static_cast<std::size_t>(15 - i)] = kHex[(hash >> (4 * i)) & 0xf];
    return out;
}

}  // namespace vexa::provider_limits
