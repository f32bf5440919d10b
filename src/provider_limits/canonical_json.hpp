// The canonical form in which limit subsets are compared and hashed: object
// members in ascending byte order of their keys at every level, arrays in
// their own order, and one compact text per value. Two values are the same
// limits exactly when their canonical texts are equal; this also keeps 100
// and 100.0 apart, which the JSON library's own equality does not.
#pragma once

#include <string>

#include "provider_limits/limit_subset.hpp"

namespace vexa::provider_limits {

// A deep copy with every object ordered by key bytes. The library's object
// is a std::map<std::string>, whose ordering compares bytes as unsigned
// values with a proper prefix first, so the copy is already in that order.
Json canonical_json(const Json& value);

// Compact text: no white space, RFC 8259 escapes only (two-character forms
// for quote, reverse solidus, b, t, n, f, r; \u00xx in lower case for other
// control characters), everything else as its UTF-8 bytes; integers in plain
// decimal; doubles in their shortest round-trip form with a fraction or an
// exponent (2.0, 0.5, 1e16).
std::string canonical_text(const Json& value);

}  // namespace vexa::provider_limits
