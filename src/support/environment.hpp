// Reading this process's environment as values rather than raw pointers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vexa {

// The variable's value; nullopt when it is not set.
std::optional<std::string> environment_value(std::string_view name);
// The value without ASCII white space at either end; empty when unset.
std::string trimmed_environment_value(std::string_view name);

}  // namespace vexa
