#include "agent_activity/status_line.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <string_view>

#include "agent_activity/text_rules.hpp"
#include "support/atomic_file.hpp"
#include "support/paths.hpp"
#include "support/unique_fd.hpp"

namespace vexa::agent_activity {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kUsageFileBytes = 64 * 1024;

struct WindowSpec {
    const char* key;    // in rate_limits and in the usage line
    const char* label;  // in the printed line
    int minutes;
};
constexpr WindowSpec kWindows[] = {{"five_hour", "5h", 300}, {"seven_day", "7d", 10080}};

const Json* window_in(const Json& input, const char* key) {
    if (!input.is_object()) return nullptr;
    auto limits = input.find("rate_limits");
    if (limits == input.end() || !limits->is_object()) return nullptr;
    auto w = limits->find(key);
    if (w == limits->end() || !w->is_object()) return nullptr;
    auto used = w->find("used_percentage");
    if (used == w->end() || !used->is_number() || !std::isfinite(used->get<double>()) || used->get<double>() < 0)
        return nullptr;
    return &*w;
}

}  // namespace

std::optional<Json> usage_line_of(const Json& input) {
    Json line = {{"v", 1}, {"writer", "vexa-agent-hook"}};
    bool any = false;
    for (const auto& spec : kWindows) {
        const Json* w = window_in(input, spec.key);
        if (!w) continue;
        Json out = {{"used_percent", (*w)["used_percentage"]}, {"window_minutes", spec.minutes}};
        // Epoch seconds as Claude Code gives them; anything else is unknown.
        auto reset = w->find("resets_at");
        out["resets_at"] = reset != w->end() && reset->is_number() ? *reset : Json(nullptr);
        line[spec.key] = std::move(out);
        any = true;
    }
    if (!any) return std::nullopt;
    return line;
}

std::string status_text(const Json& input) {
    std::string out;
    if (input.is_object()) {
        auto model = input.find("model");
        if (model != input.end() && model->is_object()) {
            for (const char* k : {"display_name", "id"}) {
                auto v = model->find(k);
                if (v != model->end() && v->is_string() && !v->get<std::string>().empty()) {
                    out = cut_text(v->get<std::string>(), 40);
                    break;
                }
            }
        }
    }
    for (const auto& spec : kWindows) {
        const Json* w = window_in(input, spec.key);
        if (!w) continue;
        if (!out.empty()) out += " · ";
        out += std::string(spec.label) + " " +
               std::to_string(static_cast<long long>(std::lround((*w)["used_percentage"].get<double>()))) + "%";
    }
    return out.empty() ? "Vexa-Monitor" : out;
}

namespace {

// The last line of a file's text (without its line end).
std::string_view last_line(std::string_view text) {
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    const auto nl = text.rfind('\n');
    return nl == std::string_view::npos ? text : text.substr(nl + 1);
}

// The file with only this line: a temporary file renamed over it.
Result<void> rewrite(const std::string& usage_file, const std::string& text) {
    const std::string tmp = usage_file + "." + random_hex(6) + ".tmp";
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error("open", errno));
    auto written = write_all(fd.get(), text);
    fd.reset();
    if (written && ::rename(tmp.c_str(), usage_file.c_str()) != 0) written = fail(os_error("rename", errno));
    if (!written) (void)::unlink(tmp.c_str());
    return written;
}

}  // namespace

Result<void> record_usage_line(const std::string& usage_file, const Json& line) {
    if (usage_file.empty() || usage_file[0] != '/') return fail(ErrorKind::InvalidInput, "usage file must be absolute");
    const std::string text = line.dump() + "\n";
    auto now = read_file(usage_file, kUsageFileBytes);
    if (now && last_line(*now) == last_line(text)) {
        // The same windows: only say that Claude Code reported them again.
        if (::utimensat(AT_FDCWD, usage_file.c_str(), nullptr, 0) != 0) return fail(os_error("utimensat", errno));
        return ok();
    }
    // Claude Code's own folder normally exists; it is only made when missing.
    if (::mkdir(parent_folder(usage_file).c_str(), 0700) != 0 && errno != EEXIST) return fail(os_error("mkdir", errno));
    // A file grown to its bound (or unreadable) starts again with this line.
    if (!now || now->size() + text.size() > kUsageFileBytes) return rewrite(usage_file, text);
    // New windows are appended in one write, which sessions redrawing at once
    // cannot interleave; nothing is synced, as a redraw must not wait for the
    // disk and the next one writes the reading again.
    UniqueFd fd(::open(usage_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) return fail(os_error("open", errno));
    return write_all(fd.get(), text);
}

}  // namespace vexa::agent_activity
