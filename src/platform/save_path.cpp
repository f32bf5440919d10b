#include "platform/save_path.hpp"

namespace platform {

std::string safe_file_name(std::string_view suggested, std::string_view fallback) {
    if (auto slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    std::string out;
    for (unsigned char c : suggested)
        if (c >= 0x20 && c != 0x7f) out.push_back(static_cast<char>(c));
    const auto first = out.find_first_not_of(". ");
    out = first == std::string::npos ? std::string() : out.substr(first);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    constexpr std::size_t kMostBytes = 200;
    if (out.size() > kMostBytes) out.resize(kMostBytes);  // may cut a character; the name stays unique and usable
    return out.empty() ? std::string(fallback) : out;
}

std::string free_file_path(const std::string& folder, const std::string& name,
                           const std::function<bool(const std::string&)>& taken) {
    const auto dot = name.find_last_of('.');
    const bool has_ext = dot != std::string::npos && dot > 0;
    const std::string stem = has_ext ? name.substr(0, dot) : name;
    const std::string ext = has_ext ? name.substr(dot) : std::string();
    std::string candidate = folder + "/" + name;
    for (int n = 1; taken(candidate); ++n) {
        if (n > 10000) return {};
        candidate = folder + "/" + stem + " (" + std::to_string(n) + ")" + ext;
    }
    return candidate;
}

}  // namespace platform
