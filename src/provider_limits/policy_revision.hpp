// The revision of a state's limits: a 64-bit SipHash-1-3 (all-zero key) of
// the canonical text of its limit subset followed by one 0xFF byte, written
// as 16 lower-case hexadecimal digits. Pages get it with the state and send
// it back with a save, so the store can tell whether the limits changed
// elsewhere meanwhile. Compared only for equality.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "provider_limits/limit_subset.hpp"

namespace vexa::provider_limits {

// SipHash with c compression and d finalisation rounds, 64-bit result.
std::uint64_t siphash(int c_rounds, int d_rounds, std::uint64_t k0, std::uint64_t k1, std::string_view message);

// Every state without limit members (null included) shares the revision of
// the text {}.
std::string limits_revision(const Json& state);

}  // namespace vexa::provider_limits
