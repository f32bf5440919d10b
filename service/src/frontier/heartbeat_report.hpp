// One browser tab's heartbeat as the extension posts it to
// POST /frontier/heartbeat, reduced to what the service keeps:
//
//   {"page_id": "tab-17",                 (or "tab_id"; text or number; required)
//    "provider": "chatgpt",               ("openai" reads as chatgpt, "anthropic" as claude, "google" as gemini)
//    "url": "https://chatgpt.com/c/abc",  (or "url_host" + "url_path_head"; only host and path are kept)
//    "title": "Trip plan",                (cut to 120 characters)
//    "conversation_id": "abc",            (else taken from a "/c/<id>" path)
//    "focused": true, "visible": true,    (active tab of the focused window; tab shown)
//    "last_activity_at": 1767400000000,   (epoch ms or s, or an ISO time; never later than now)
//    "provider_project_id" / "provider_project_url_path" / "provider_project_name",
//    "context_pressure": {...},           (the pressure observation's named fields)
//    "model_evidence": {...},             (the page's model evidence's named fields)
//    "closed": true}                      (the tab is gone)
//
// Query strings and fragments never survive, and no field can carry page
// text: every kept value is a named number, flag or short cleaned text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::service {

using Json = nlohmann::json;

struct TabReport {
    std::string page_id;
    std::string provider;  // family word, "unknown" when none
    std::string url_host;
    std::string url_path_head;
    std::string title_trunc;
    std::string conversation_id;
    std::string provider_project_id;
    std::string provider_project_url_path;
    std::string provider_project_name;
    bool focused = false;
    bool visible = false;
    bool closed = false;
    std::optional<std::int64_t> last_activity_ms;
    // Absent keys leave the tab's previous observation in place; an explicit
    // null clears it.
    bool has_pressure_key = false;
    Json context_pressure;  // null or an object of named fields
    bool has_model_key = false;
    Json model_evidence;  // null or an object of named fields
};

// Fixed messages, answered as 400.
inline constexpr const char* kReportNotObject = "Heartbeat must be a JSON object.";
inline constexpr const char* kReportNoPageId = "Heartbeat needs a page_id of 1-80 letters, digits or . _ : -";

Result<TabReport> read_heartbeat_report(const Json& body, std::int64_t now_ms);

// The body's "page_id" (or "tab_id"; a number reads as "tab-<n>"), empty
// when absent or not 1-80 letters, digits or . _ : -
std::string report_page_id(const Json& body);

// Host and path of an http(s) URL: host lower-cased without user or port,
// path up to the query or fragment. Empty parts when the text is no such URL.
struct HostAndPath {
    std::string host;
    std::string path;
};
HostAndPath host_and_path_of(std::string_view url);

// "chatgpt", "claude", "gemini", another short lower-case word, or "unknown".
std::string provider_family(std::string_view provider);

}  // namespace vexa::service
