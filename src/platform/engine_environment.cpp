#include "platform/engine_environment.hpp"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace platform {

namespace {

constexpr char kListSeparator = ':';

bool set_by_us(std::string_view value) {
    const std::string_view marker = kEngineVariableValue;
    if (value == marker) return true;
    return value.size() > marker.size() && value.ends_with(marker) &&
           value[value.size() - marker.size() - 1] == kListSeparator;
}

}  // namespace

void set_engine_variable(const char* name, const char* setting) {
    if (setting == nullptr) {
        ::setenv(name, kEngineVariableValue, 0);
        return;
    }
    const std::string value = std::string(setting) + kListSeparator + kEngineVariableValue;
    ::setenv(name, value.c_str(), 0);
}

std::vector<char*> environment_for_user_programs() {
    std::vector<char*> out;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!(equals && set_by_us(equals + 1))) out.push_back(*entry);
    }
    out.push_back(nullptr);
    return out;
}

}  // namespace platform
