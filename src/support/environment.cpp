#include "support/environment.hpp"

#include <cstdlib>

#include "support/ascii.hpp"

namespace vexa {

std::optional<std::string> environment_value(std::string_view name) {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string trimmed_environment_value(std::string_view name) {
    auto value = environment_value(name);
    return value ? std::string(trim_ascii_whitespace(*value)) : std::string();
}

}  // namespace vexa
