#include "context/identity.hpp"

namespace vexa::context {

bool is_production_identity(std::string_view identifier) { return identifier == kProductionIdentifier; }

std::uint64_t fnv1a64(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint16_t sentinel_port_for(std::string_view identifier) {
    if (is_production_identity(identifier)) return 45777;
    return static_cast<std::uint16_t>(45800 + fnv1a64(identifier) % 200);
}

}  // namespace vexa::context
