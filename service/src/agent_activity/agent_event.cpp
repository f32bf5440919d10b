/*
 * Converts agent events between their JSON form and AgentEvent, and builds them from hook
 * payloads. event_from_json is the strict gate: it checks the required fields one after another
 * and returns the first failure, while optional texts are cleaned and shortened.
 * event_from_hook_payload does no such checks, so an event it builds can still be refused when its
 * JSON is read back. The model, the effort and the note texts pass through clean_text, which
 * removes secrets before cutting.
 */
#include "agent_activity/agent_event.hpp"

#include <array>

#include "agent_activity/text_rules.hpp"

namespace vexa::agent_activity {

namespace {

constexpr std::size_t kNoteChars = 280;
// Compared with the string's size, so it counts bytes: an id of 64 two-byte letters just fits.
constexpr std::size_t kIdChars = 128;
constexpr std::size_t kPathBytes = 4096;

// A session id is the agent's own text: any printable one is kept (the
// views quote it or offer no command for it), but never a control
// character or a "/" (it names a route segment), and never without bound.
bool session_id_like(const std::string& s) {
    if (s.empty() || s.size() > kIdChars) return false;
    // The cast lets bytes from 0x80 up pass, so ids in UTF-8 are kept; as a signed char they would
    // be negative and fail the test.
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '/') return false;
    return true;
}

bool hex32(const std::string& s) {
    if (s.size() != 32) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// A value of the wrong type reads like a missing one. For a required field the empty text then
// fails that field's own check; an optional one just stays empty.
std::string text_field(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::string clean_text(std::string s, std::size_t max) {
    // Trim, scrub, then cut (a cut key is still a key).
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    // For "  hi\n" the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    // The return above rules out a text with no such index.
    s = s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
    scrub_secrets(s);
    return cut_text(s, max);
}

std::string clean_model(const std::string& s) { return clean_text(s, 120); }
std::string clean_effort(const std::string& s) { return clean_text(s, 40); }

}  // namespace

bool is_event_kind(const std::string& kind) {
    // The first five are the results of kind_of_hook_event. A new kind must be added here too, or
    // event_from_json refuses it.
    static const std::array<const char*, 7> kinds = {"session_start", "turn_start", "turn_end", "needs_input",
                                                     "session_end",   "note",       "test"};
    for (const char* k : kinds)
        if (kind == k) return true;
    return false;
}

AgentNote clean_note(AgentNote n) {
    n.status = clean_text(n.status, 20);
    // The match is exact, so "Working" is cleared and not corrected. An unknown status does not
    // make the note invalid.
    if (n.status != "working" && n.status != "waiting" && n.status != "blocked" && n.status != "done") n.status.clear();
    for (std::string* f : {&n.done, &n.left, &n.why, &n.next, &n.pr, &n.checks, &n.task})
        *f = clean_text(*f, kNoteChars);
    n.model = clean_model(n.model);
    n.effort = clean_effort(n.effort);
    return n;
}

// Writes the shape event_from_json reads. Empty optional fields are left out, and the start goes
// with the pid, as it has no use without one.
Json event_to_json(const AgentEvent& e) {
    Json j = {{"v", 1},
              {"event_id", e.event_id},
              {"kind", e.kind},
              {"provider", e.provider},
              {"session_id", e.session_id},
              {"cwd", e.cwd},
              {"at", iso_utc(e.at_ms)},
              {"source", e.source}};
    if (!e.model.empty()) j["model"] = e.model;
    if (!e.effort.empty()) j["effort"] = e.effort;
    if (e.agent_pid > 0) {
        j["agent_pid"] = e.agent_pid;
        j["agent_start"] = e.agent_start;
    }
    if (e.note) {
        Json n = Json::object();
        const AgentNote& a = *e.note;
        const std::pair<const char*, const std::string*> fields[] = {
            {"status", &a.status}, {"done", &a.done},     {"left", &a.left}, {"why", &a.why},       {"next", &a.next},
            {"model", &a.model},   {"effort", &a.effort}, {"pr", &a.pr},     {"checks", &a.checks}, {"task", &a.task}};
        for (auto& [k, v] : fields)
            if (!v->empty()) n[k] = *v;
        // Written even when all its fields are empty: a "note" event without this key would be
        // refused on reading.
        j["note"] = n;
    }
    return j;
}

Result<AgentEvent> event_from_json(const Json& j) {
    auto bad = [](const char* why) { return fail(ErrorKind::InvalidInput, why); };
    if (!j.is_object()) return bad("event is not an object");
    // The key is tested first because indexing a const Json with a missing key is undefined.
    if (!j.contains("v") || j["v"] != 1) return bad("unknown event version");
    AgentEvent e;
    e.event_id = text_field(j, "event_id");
    if (!hex32(e.event_id)) return bad("bad event id");
    e.kind = text_field(j, "kind");
    if (!is_event_kind(e.kind)) return bad("unknown event kind");
    e.provider = text_field(j, "provider");
    if (e.provider != "claude_code" && e.provider != "codex") return bad("unknown provider");
    e.session_id = text_field(j, "session_id");
    if (!session_id_like(e.session_id)) return bad("bad session id");
    e.cwd = text_field(j, "cwd");
    // The empty test must come before cwd[0]. A JSON text can hold an embedded NUL, which would
    // cut the path short wherever it is used as a C string.
    if (e.cwd.empty() || e.cwd[0] != '/' || e.cwd.size() > kPathBytes || e.cwd.find('\0') != std::string::npos)
        return bad("bad folder");
    auto at = parse_iso_ms(text_field(j, "at"));
    if (!at) return bad("bad time");
    e.at_ms = *at;
    e.source = text_field(j, "source");
    if (e.source != "hook" && e.source != "agent" && e.source != "check") return bad("unknown source");
    e.model = clean_model(text_field(j, "model"));
    e.effort = clean_effort(text_field(j, "effort"));
    // A missing, non-integer or non-positive pid is ignored and does not reject the event;
    // agent_start is then ignored as well.
    if (j.contains("agent_pid") && j["agent_pid"].is_number_integer() && j["agent_pid"].get<std::int64_t>() > 0) {
        e.agent_pid = j["agent_pid"].get<std::int64_t>();
        if (j.contains("agent_start") && j["agent_start"].is_number_integer())
            e.agent_start = j["agent_start"].get<std::int64_t>();
    }
    if (j.contains("note")) {
        const Json& n = j["note"];
        if (!n.is_object()) return bad("note is not an object");
        // The values are matched to the members of AgentNote by position. All of them are strings,
        // so a changed order would still compile but fill the wrong fields.
        AgentNote a{text_field(n, "status"), text_field(n, "done"),  text_field(n, "left"),   text_field(n, "why"),
                    text_field(n, "next"),   text_field(n, "model"), text_field(n, "effort"), text_field(n, "pr"),
                    text_field(n, "checks"), text_field(n, "task")};
        e.note = clean_note(std::move(a));
    }
    if (e.kind == "note" && !e.note) return bad("note event without a note");
    return e;
}

std::string kind_of_hook_event(const std::string& name) {
    if (name == "SessionStart") return "session_start";
    if (name == "UserPromptSubmit") return "turn_start";
    if (name == "Stop") return "turn_end";
    if (name == "Notification") return "needs_input";
    if (name == "SessionEnd") return "session_end";
    // An unmapped name gives an empty kind, which is_event_kind refuses.
    return {};
}

// A payload that is not an object still gives an event, with an empty session id and folder. The
// caller supplies the kind and the time; neither is read from the payload.
AgentEvent event_from_hook_payload(const Json& payload, const std::string& kind, std::int64_t now) {
    AgentEvent e;
    e.event_id = random_hex(16);
    e.kind = kind;
    e.provider = "claude_code";
    e.at_ms = now;
    e.source = "hook";
    if (payload.is_object()) {
        e.session_id = text_field(payload, "session_id");
        e.cwd = text_field(payload, "cwd");
        // The model arrives as a text or as {"id": ..., "display_name": ...}.
        if (auto it = payload.find("model"); it != payload.end()) {
            if (it->is_string()) e.model = clean_model(it->get<std::string>());
            else if (it->is_object()) e.model = clean_model(text_field(*it, "id"));
        }
        // The reasoning effort the turn ran with: {"level": "high"} at Stop.
        if (auto it = payload.find("effort"); it != payload.end()) {
            if (it->is_string()) e.effort = clean_effort(it->get<std::string>());
            else if (it->is_object()) e.effort = clean_effort(text_field(*it, "level"));
        }
    }
    return e;
}

}  // namespace vexa::agent_activity
