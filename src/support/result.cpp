#include "support/result.hpp"

#include <cstring>

namespace vexa {

Error os_error(const char* call, int err) {
    return Error{ErrorKind::Os, err, std::string(call) + ": " + std::strerror(err)};
}

}  // namespace vexa
