#include "platform/framework.hpp"

#include <algorithm>

namespace platform {

const FrameworkCommand* granted_command(std::span<const FrameworkCommand> table, std::string_view window_label,
                                        std::string_view command) {
    for (const FrameworkCommand& entry : table) {
        if (entry.key != command) continue;
        const bool granted = std::find(entry.windows.begin(), entry.windows.end(), window_label) != entry.windows.end();
        return granted && entry.run ? &entry : nullptr;
    }
    return nullptr;
}

std::vector<std::string> granted_keys(std::span<const FrameworkCommand> table, std::string_view window_label) {
    std::vector<std::string> out;
    for (const FrameworkCommand& entry : table)
        if (granted_command(table, window_label, entry.key) == &entry) out.push_back(entry.key);
    return out;
}

}  // namespace platform
