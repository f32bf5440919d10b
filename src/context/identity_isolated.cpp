/*
 * Settles the identifier on the first call and returns a view of it that stays valid afterwards.
 */
#include <cstdlib>

#include "context/identity.hpp"

namespace vexa::context {
std::string_view build_identifier() {
    static const std::string identifier = [] {
        const char* suffix = std::getenv(kTestIdentitySuffixEnv);
        return isolated_test_identifier(suffix != nullptr ? suffix : "");
    }();
    return identifier;
}
}  // namespace vexa::context
