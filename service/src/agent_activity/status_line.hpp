// Claude Code's status line, as the monitor's hook program answers it.
// Claude Code runs the statusLine command at every redraw (several times a
// second) with a JSON object on stdin; since 2.1.216 it carries
// rate_limits.five_hour and rate_limits.seven_day, each {used_percentage,
// resets_at (epoch seconds)}, from the rate-limit headers of its own API
// answers (for subscribers, after the session's first answer).
//
// The windows are recorded in the usage file the service's agent usage
// reader watches (~/.claude/vexa-usage.jsonl by default) as JSON lines,
//   {"v":1,"writer":"vexa-agent-hook","five_hour":{"used_percent":P,
//    "window_minutes":300,"resets_at":S},"seven_day":{...10080...}}
// of which the last one counts. A redraw with the windows of the last line
// only renews the file's time (so the time says when Claude Code last
// reported); new windows are appended in one write (a reader skips a last
// line still being written); past 64 KiB the file is replaced by a
// temporary file holding only the new line. Input without windows leaves
// the file alone.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::agent_activity {

// The usage line for a status-line input; nothing when it has no window.
std::optional<nlohmann::json> usage_line_of(const nlohmann::json& input);

// The short line printed back: "<model> · 5h 42% · 7d 18%" (the parts
// known), or "Vexa-Monitor" when the input names nothing.
std::string status_text(const nlohmann::json& input);

// Records the line in the usage file (creating its folder 0700 when
// missing) unless it is already the file's last line; then only the file's
// time is renewed.
Result<void> record_usage_line(const std::string& usage_file, const nlohmann::json& line);

}  // namespace vexa::agent_activity
