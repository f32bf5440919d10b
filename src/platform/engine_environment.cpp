#include "platform/engine_environment.hpp"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace platform {

void set_engine_variable(const char* name) { ::setenv(name, kEngineVariableValue, 0); }

std::vector<char*> environment_for_user_programs() {
    std::vector<char*> out;
    const std::size_t value_length = std::strlen(kEngineVariableValue);
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const bool ours = equals && std::strlen(equals + 1) == value_length &&
                          std::memcmp(equals + 1, kEngineVariableValue, value_length) == 0;
        if (!ours) out.push_back(*entry);
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace platform
