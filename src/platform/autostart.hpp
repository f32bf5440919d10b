// Launch at login through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop (~/.config when unset).
// The file is written atomically; enabled means the file exists and is not
// marked Hidden=true.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.hpp"

namespace platform {

struct AutostartEntry {
    std::string identifier;  // file name stem
    std::string name;        // Name=
    std::string executable;  // absolute path
    std::vector<std::string> arguments;
};

// The .desktop file's text, with Exec quoted by the desktop-entry rules.
std::string autostart_file_text(const AutostartEntry& entry);
// Quotes one Exec argument (already escaped for a desktop-entry string value).
std::string desktop_exec_quote(std::string_view argument);

// "<config>/autostart/<identifier>.desktop"; fails when neither
// XDG_CONFIG_HOME nor HOME is set to an absolute path.
Result<std::string> autostart_file_path(const std::string& identifier);

class Autostart {
public:
    explicit Autostart(AutostartEntry entry) : entry_(std::move(entry)) {}

    Result<bool> is_enabled() const;
    Result<void> enable() const;   // creates the folder as needed
    Result<void> disable() const;  // absent file: success

private:
    AutostartEntry entry_;
};

}  // namespace platform
