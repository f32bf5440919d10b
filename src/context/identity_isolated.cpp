#include "context/identity.hpp"

namespace vexa::context {
std::string_view build_identifier() { return kIsolatedTestIdentifier; }
}  // namespace vexa::context
