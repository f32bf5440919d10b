/*
 * Turns launch at login on and off by writing or deleting one desktop entry, and reads the state
 * back from that file. Nothing is cached: each operation works out the path anew from the
 * environment and the identifier, so a change made by another program is seen at the next query.
 * Text for the entry passes through two layers of escaping, first the Exec quoting rules and then
 * those for string values.
 */
#include "platform/autostart.hpp"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "support/atomic_file.hpp"
#include "support/paths.hpp"

namespace platform {
namespace {

// A desktop-entry string value: backslash, newline, tab and carriage return escaped.
std::string escape_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Creates each prefix in turn: /home/u/.config gives /home, /home/u, then the full path. Existing
// folders are passed over through EEXIST, and the loop runs one step past the end to take in the
// last component.
Result<void> make_dirs(const std::string& path) {
    std::string partial;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || (path[i] == '/' && i > 0)) {
            partial = path.substr(0, i);
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
                return vexa::fail(vexa::os_error("mkdir", errno));
        }
    }
    return vexa::ok();
}

}  // namespace

std::string desktop_exec_quote(std::string_view argument) {
    // Exec rules: an argument with reserved characters goes in double quotes,
    // with '"', '`', '$' and '\' backslash-escaped inside; '%' is always doubled.
    static constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
    // An empty argument must be written as a pair of quotes, or it would vanish from the command
    // line.
    bool needs_quotes = argument.empty();
    for (char c : argument)
        if (kReserved.find(c) != std::string_view::npos) needs_quotes = true;
    std::string exec;
    if (needs_quotes) exec += '"';
    for (char c : argument) {
        // A single percent sign starts a field code in Exec, so it is doubled whether or not
        // quotes are used: 50% becomes 50%%.
        if (c == '%') {
            exec += "%%";
            continue;
        }
        if (needs_quotes && (c == '"' || c == '`' || c == '$' || c == '\\')) exec += '\\';
        exec += c;
    }
    if (needs_quotes) exec += '"';
    // The second layer doubles the backslashes added above: a$b is quoted as "a\$b" and stored as
    // "a\\$b".
    return escape_value(exec);
}

std::string autostart_file_text(const AutostartEntry& entry) {
    std::string exec = desktop_exec_quote(entry.executable);
    // Each argument is quoted alone, so the joining spaces stay separators. The result is already
    // escaped and must not go through escape_value again.
    for (const auto& argument : entry.arguments) exec += " " + desktop_exec_quote(argument);
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    // Without escaping, a line break in the name would start a new key in the file.
    text += "Name=" + escape_value(entry.name) + "\n";
    text += "Exec=" + exec + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

Result<std::string> autostart_file_path(const std::string& identifier) {
    // The identifier becomes a file name, so a slash, which could lead out of the folder, and a
    // leading dot are refused.
    if (identifier.empty() || identifier.find('/') != std::string::npos || identifier.starts_with('.'))
        return vexa::fail(ErrorKind::InvalidInput, "invalid application identifier for autostart");
    std::string config;
    // A relative XDG_CONFIG_HOME is treated as unset and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
        config = std::string(home) + "/.config";
    } else {
        return vexa::fail(ErrorKind::Other, "no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
    }
    return config + "/autostart/" + identifier + ".desktop";
}

Result<bool> Autostart::is_enabled() const {
    VEXA_ASSIGN_OR_RETURN(const std::string path, autostart_file_path(entry_.identifier));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return false;
        return vexa::fail(vexa::os_error("stat", errno));
    }
    VEXA_ASSIGN_OR_RETURN(const std::string text, vexa::read_file(path, 1u << 20));
    // The leading newline ties the match to the start of a line, so a longer key ending in Hidden
    // does not count.
    return text.find("\nHidden=true") == std::string::npos;
}

Result<void> Autostart::enable() const {
    VEXA_ASSIGN_OR_RETURN(const std::string path, autostart_file_path(entry_.identifier));
    VEXA_TRY(make_dirs(vexa::parent_folder(path)));
    // Replaces the whole file, so an earlier Hidden=true goes away too.
    return vexa::write_file_atomic(path, autostart_file_text(entry_), 0644);
}

Result<void> Autostart::disable() const {
    VEXA_ASSIGN_OR_RETURN(const std::string path, autostart_file_path(entry_.identifier));
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return vexa::fail(vexa::os_error("unlink", errno));
    return vexa::ok();
}

}  // namespace platform
