#include "core/app_mode.hpp"

namespace vexa::service {

std::optional<AppMode> parse_app_mode(std::string_view word) {
    if (word == "live") return AppMode::Live;
    if (word == "showcase") return AppMode::Showcase;
    if (word == "sandbox") return AppMode::Sandbox;
    return std::nullopt;
}

std::string_view app_mode_word(AppMode mode) {
    switch (mode) {
        case AppMode::Live: return "live";
        case AppMode::Showcase: return "showcase";
        case AppMode::Sandbox: return "sandbox";
    }
    return "live";
}

}  // namespace vexa::service
