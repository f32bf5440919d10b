/*
 * Classifies identifiers and derives a port from them by pure text rules with no stored state, so
 * the same identifier gets the same port on every run.
 */
#include "context/identity.hpp"

namespace vexa::context {

bool is_production_identity(std::string_view identifier) { return identifier == kProductionIdentifier; }

namespace {

bool valid_suffix(std::string_view suffix) {
    if (suffix.empty() || suffix.size() > 32) return false;
    for (char c : suffix)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

bool is_isolated_test_identity(std::string_view identifier) {
    if (identifier == kIsolatedTestIdentifier) return true;
    if (!identifier.starts_with(kIsolatedTestIdentifier)) return false;
    // The dot is required: the isolated name followed directly by "2", or by a dot with nothing
    // after it, does not match.
    const std::string_view rest = identifier.substr(kIsolatedTestIdentifier.size());
    return rest.starts_with('.') && valid_suffix(rest.substr(1));
}

std::string isolated_test_identifier(std::string_view suffix) {
    std::string identifier(kIsolatedTestIdentifier);
    if (valid_suffix(suffix)) identifier.append(".").append(suffix);
    return identifier;
}

std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // Read as unsigned, so bytes above 0x7f are not sign-extended into the hash.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint16_t sentinel_port_for(std::string_view identifier) {
    if (is_production_identity(identifier)) return 45777;
    // Yields 45800 to 45999, which can never equal the production port.
    return static_cast<std::uint16_t>(45800 + fnv1a64(identifier) % 200);
}

}  // namespace vexa::context
