/*
 * Builds the evidence packet an assistant answer rests on, turns it into prompts, and splits the
 * model's reply back into sections. grounding_packet chooses between the service's records and the
 * page's demo figures, copies selected keys and wraps them in sections with a source and a status.
 * The prompt builders serialise that packet behind the question, and grounding_fields reads the
 * same packet to report which sources were known. The functions share no mutable state, but the
 * section names, the status words and the five headings must agree between the code that writes
 * them and the code that reads them.
 */
#include "assistant/grounding.hpp"

#include <array>

#include "assistant/packet_inspector.hpp"
#include "stats/row_sums.hpp"
#include "support/ascii.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

// A page packet larger than this is left out of the prompt (and says so).
constexpr std::size_t kMaxPagePacketBytes = 16 * 1024;
// When there are more, the newest ones are kept.
constexpr std::size_t kMaxEvents = 12;
// Compared with std::string::size, so the unit is bytes. refine_prompt allows a draft three times
// this, 12000.
constexpr std::size_t kMaxQuestionChars = 4000;

// The default error handler throws on invalid UTF-8. Records and page data may carry such bytes,
// so they are replaced here and the packet can still be serialised.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// Null alone means unknown. Zero, false and an empty array are known values, which is why helpers
// must return null, not an empty object, when they have no evidence.
Json section(const char* source, Json value) {
    bool known = !value.is_null();
    return {{"source", source}, {"status", known ? "known" : "unknown"}, {"value", std::move(value)}};
}

// Copies the listed keys that exist, which keeps other members out of the prompt. When none exists
// the result is null rather than {}, so section marks it unknown.
Json pick(const Json& from, std::initializer_list<const char*> keys) {
    if (!from.is_object()) return nullptr;
    Json out = Json::object();
    for (const char* k : keys)
        if (from.contains(k)) out[k] = from[k];
    return out.empty() ? Json(nullptr) : out;
}

// Size is measured on the serialised text. An oversized packet becomes a small object with
// left_out, so the model can tell an omitted packet from one the page did not send, which stays
// null.
Json page_packet(const Json& query, const char* key) {
    if (!query.contains(key) || query[key].is_null()) return nullptr;
    if (dump(query[key]).size() > kMaxPagePacketBytes)
        return {{"left_out", "The packet is larger than the assistant sends to a model."}};
    return query[key];
}

// The contains test has to come first: operator[] on a const Json must not be used with a missing
// key.
Json member(const Json& from, const char* key) { return from.is_object() && from.contains(key) ? from[key] : Json(); }

// The figures a packet section is read from: the service's records, or in a
// demo mode the ones the page's window shows.
struct Figures {
    // These defaults fit the service's own records. figures_of changes a source name together with
    // the value it labels, and the two must stay in step, since the model is told to cite the
    // source.
    const char* source_stats = "vexa_service.stats";
    const char* source_burn = "vexa_service.burn";
    const char* source_settings = "vexa_service.settings";
    Json stats, burn, settings;
};

// The demo modes are played by the pages' demo engine and never stored
// here, so the service's own records of such a mode are empty: grounding a
// demo answer on them would tell the model of a known $0. The page sends the
// demo figures its window shows; without them spend and burn are unknown.
Figures figures_of(AppMode mode, const ServiceRecords& records, const Json& query) {
    Figures f;
    // Stored settings are the starting point in demo modes too; they are replaced below only if
    // the page sends a settings object.
    f.settings = records.settings;
    if (!is_demo_mode(mode)) {
        f.stats = records.stats;
        f.burn = records.burn;
        return f;
    }
    f.source_stats = f.source_burn = "page.demo_snapshot";
    Json shown = page_packet(query, "demo_snapshot");
    // The left_out marker stands in for both figures. Looking up "stats" or "burn" inside it would
    // give null, and the reason for the gap would be lost.
    if (left_out(shown)) {
        f.stats = f.burn = shown;
        return f;
    }
    f.stats = member(shown, "stats");
    f.burn = member(shown, "burn");
    if (member(shown, "settings").is_object()) {
        f.source_settings = "page.demo_snapshot";
        f.settings = shown["settings"];
    }
    return f;
}

// Passes a left_out marker through whole, because pick would drop its key and turn it into null.
Json picked(const Json& from, std::initializer_list<const char*> keys) {
    return left_out(from) ? from : pick(from, keys);
}

std::string text_of(const Json& query, const char* key) {
    if (!query.is_object() || !query.contains(key) || !query[key].is_string()) return {};
    return std::string(trim_ascii_whitespace(query[key].get<std::string>()));
}

const char* telemetry_class_of(AppMode mode) {
    switch (mode) {
        case AppMode::Live: return "live_monitored";
        case AppMode::Showcase: return "demo_showcase";
        case AppMode::Sandbox: return "demo_sandbox";
    }
    // Reached only by a value outside the three enumerators.
    return "live_monitored";
}

// Ties a member of the answer JSON to the spellings that open it. Spellings must be lowercase with
// a plain apostrophe, as heading_of compares them with text normalised that way; "" fills unused
// slots.
struct Heading {
    const char* key;
    std::array<const char*, 3> names;
};
// The keys must match the members answer_sections creates, and the first spellings must cover the
// headings that kSystem asks the model to write.
constexpr std::array<Heading, 5> kHeadings = {{
    {"summary", {"summary", "", ""}},
    {"what_im_seeing", {"what i'm seeing", "what i am seeing", "what im seeing"}},
    {"why_it_matters", {"why it matters", "", ""}},
    {"recommended_next_step", {"recommended next step", "recommended next steps", "next step"}},
    {"truth_notes", {"truth notes", "truth note", ""}},
}};

// The heading a line opens, with the text after it on the same line.
const Heading* heading_of(std::string_view line, std::string& rest) {
    // Leading Markdown marks are dropped so that "**Summary:** Costs rose" is read as a heading.
    // After the name, the skip loop below passes ":** " and notes the colon, which leaves "Costs
    // rose" as rest.
    std::string_view t = trim_ascii_whitespace(line);
    while (!t.empty() && (t.front() == '#' || t.front() == '*' || t.front() == '_' || t.front() == '-'))
        t.remove_prefix(1);
    std::string original(trim_ascii_whitespace(t));
    // Typographic apostrophes are read as plain ones.
    for (std::size_t at = original.find("\xE2\x80\x99"); at != std::string::npos; at = original.find("\xE2\x80\x99"))
        original.replace(at, 3, "'");
    // Lowercasing ASCII letters keeps the length, so an offset found in lower also fits original,
    // from which rest is cut with its case intact.
    std::string lower = ascii_lowercase(original);
    for (const Heading& h : kHeadings) {
        for (const char* name : h.names) {
            // Empty slots have to be skipped, since any line starts with "".
            if (!*name || !lower.starts_with(name)) continue;
            // For "Recommended next steps:" the singular spelling matches first, but skip then
            // stops at the "s" without a colon, so the loop moves on to the plural spelling, which
            // fits.
            std::size_t end = std::string_view(name).size(), skip = end;
            bool colon = false;
            while (skip < lower.size() &&
                   (lower[skip] == '*' || lower[skip] == '_' || lower[skip] == ':' || lower[skip] == ' ')) {
                colon = colon || lower[skip] == ':';
                ++skip;
            }
            // A heading stands alone or ends in a colon; "Summary of costs" is text.
            if (skip < lower.size() && !colon) continue;
            rest = std::string(trim_ascii_whitespace(std::string_view(original).substr(skip)));
            return &h;
        }
    }
    // No heading matched, and rest is left untouched.
    return nullptr;
}

}  // namespace

Json grounding_packet(AppMode mode, const ServiceRecords& records, const Json& query, std::int64_t now_ms) {
    const Figures figures = figures_of(mode, records, query);
    const Json& settings = figures.settings;
    // If the settings could not be read, pick returns null here and for the kill switches, and
    // both sections come out unknown instead of looking like switched-off limits.
    Json limits = pick(settings, {"enforced_limits_v1", "budget_enforcement_enabled", "budget_limit", "warning_limit",
                                  "assistant_include_in_monitored_stats", "assistant_enforce_monitored_limits"});
    Json kills =
        pick(settings, {"kill_switch_active", "provider_killswitches", "model_killswitches", "project_killswitches"});
    Json events = Json::array();
    if (records.events.is_array()) {
        // Events run oldest first, so the tail is the newest part. With 20 events from is 8, and
        // events 8 to 19 are sent.
        std::size_t from = records.events.size() > kMaxEvents ? records.events.size() - kMaxEvents : 0;
        for (std::size_t i = from; i < records.events.size(); ++i)
            events.push_back(pick(records.events[i], {"ts", "level", "class", "msg"}));
    }
    std::string project = text_of(query, "selected_project");
    Json page = {{"current_view",
                  text_of(query, "current_view").empty() ? Json(nullptr) : Json(text_of(query, "current_view"))}};
    if (query.contains("page_context") && query["page_context"].is_object())
        page["page_context"] =
            pick(query["page_context"], {"current_page", "last_known_page", "status", "stale", "age_ms", "app_mode"});
    // The section names and paths used here are read again by the trimming loop below and by
    // grounding_fields, so a renamed member has to change in those places as well.
    Json packet = {
        {"mode", std::string(app_mode_word(mode))},
        {"generated_at", iso_utc_ms(now_ms)},
        {"spend",
         section(figures.source_stats, picked(figures.stats, {"total_cost", "total_requests", "total_tokens",
                                                              "cost_partial", "tokens_partial", "unknown_cost_requests",
                                                              "last_activity", "providers", "vexa_budget_cycle"}))},
        {"burn", section(figures.source_burn,
                         picked(figures.burn, {"total_cost_burn_rate_usd_per_min", "cost_burn_rate_window_seconds",
                                               "cost_burn_rates_usd_per_min", "total_burn_velocity", "defcon",
                                               "window_minutes", "rpm", "tpm"}))},
        {"limits", section(figures.source_settings, limits)},
        {"kill_switches", section(figures.source_settings, kills)},
        {"key_readiness", section("vexa_service.vault", records.key_readiness)},
        {"events", section("vexa_service.terminal_feed", records.events.is_array() ? events : Json(nullptr))},
        {"project",
         {{"source", "page.project_packets"},
          {"selected_project", project.empty() ? Json(nullptr) : Json(project)},
          {"limit_snapshot",
           section("page.selected_project_limit_snapshot", page_packet(query, "selected_project_limit_snapshot"))},
          {"evidence_snapshot", section("page.selected_project_evidence_snapshot",
                                        page_packet(query, "selected_project_evidence_snapshot"))}}},
        {"page", section("page.context", page)},
    };
    // A model's context is finite: the per-provider detail goes first, then
    // the events, when the packet grows past its bound.
    for (const char* path : {"/spend/value/providers", "/events/value"}) {
        // The size is taken again before each cut, so events survive if dropping the providers was
        // enough.
        if (dump(packet).size() <= kMaxPacketBytes) break;
        // The contains test matters: spend may be null or already left out, and then there is no
        // providers member to replace.
        Json::json_pointer at(path);
        if (packet.contains(at)) packet[at] = {{"left_out", "Too large to send to a model."}};
    }
    return packet;
}

namespace {

// heading_of recognises the five headings named at the end. If their wording changes without
// kHeadings, replies lose their sections and fall back to plain summary text.
constexpr const char* kSystem =
    "You are the Vexa-Monitor assistant. Answer the operator's question only from the monitoring packet you are "
    "given: it holds this app mode's own records (spend, burn rate, limits, kill switches, key readiness, recent "
    "events) and the page's project packets, each section marked with its source and whether it is known. A "
    "section or value marked unknown or null is unknown: say so, never guess it and never treat it as zero. Name "
    "the source of each figure you use. Reply in plain text under these five headings, each on its own line: "
    "Summary:, What I'm seeing:, Why it matters:, Recommended next step:, Truth notes:.";

// Trims before cutting, so leading blanks do not use up the limit.
std::string bounded_question(std::string_view q) {
    std::string s(trim_ascii_whitespace(q));
    if (s.size() > kMaxQuestionChars) s.resize(kMaxQuestionChars);
    return s;
}

}  // namespace

// The packet must be a JSON object, as grounding_packet returns, because value() throws on other
// types.
Prompt grounded_prompt(const Json& packet, std::string_view question) {
    Prompt p;
    p.system = kSystem;
    p.user = "App mode: " + packet.value("mode", std::string()) + "\nQuestion: " + bounded_question(question) +
             "\n\nMonitoring packet (JSON):\n" + dump(packet);
    return p;
}

// Builds the second-pass prompt: the same rules and packet as grounded_prompt, plus a local
// model's draft, so the refining model can check the draft against the evidence itself.
Prompt refine_prompt(const Json& packet, std::string_view question, std::string_view draft) {
    Prompt p;
    p.system = std::string(kSystem) +
               " A local model wrote a draft answer; check it against the packet, correct what the packet does not "
               "support, and give the refined answer.";
    std::string d(draft);
    if (d.size() > 3 * kMaxQuestionChars) d.resize(3 * kMaxQuestionChars);
    p.user = "App mode: " + packet.value("mode", std::string()) + "\nQuestion: " + bounded_question(question) +
             "\n\nLocal draft:\n" + d + "\n\nMonitoring packet (JSON):\n" + dump(packet);
    return p;
}

// Walks the text line by line. A heading switches the current section, later lines are added to
// that section, and lines ahead of the first heading collect in before. All five members are
// present in the result, empty where the model wrote nothing.
Json answer_sections(std::string_view text) {
    Json out = {{"summary", ""},
                {"what_im_seeing", ""},
                {"why_it_matters", ""},
                {"recommended_next_step", ""},
                {"truth_notes", ""}};
    // Points into the static kHeadings table, so it stays valid from one line to the next.
    const Heading* current = nullptr;
    bool any = false;
    std::string before;  // text ahead of the first heading
    std::size_t start = 0;
    // The <= lets a final empty line through when the text is empty or ends in a newline; the
    // break on npos below then ends the loop.
    while (start <= text.size()) {
        std::size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        std::string rest;
        if (const Heading* h = heading_of(line, rest)) {
            current = h;
            any = true;
            if (!rest.empty()) out[h->key] = rest;
        } else if (current) {
            std::string s = out[current->key].get<std::string>();
            // Blank lines are skipped until the section has text, while later ones are kept as
            // paragraph breaks.
            if (!s.empty() || !trim_ascii_whitespace(line).empty()) {
                if (!s.empty()) s += "\n";
                s += std::string(line);
            }
            out[current->key] = s;
        } else {
            before += std::string(line) + "\n";
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
    for (auto& [k, v] : out.items()) v = std::string(trim_ascii_whitespace(v.get<std::string>()));
    // Without headings the whole text becomes the summary. With headings but an empty summary, the
    // text ahead of the first heading takes its place; if a summary was written, that text is not
    // used.
    if (!any) out["summary"] = std::string(trim_ascii_whitespace(text));
    else if (out["summary"].get<std::string>().empty()) out["summary"] = std::string(trim_ascii_whitespace(before));
    return out;
}

// Derives the report from the packet itself and not from the records, so it describes what the
// model was given after trimming.
Json grounding_fields(const Json& packet, const PacketFacts& facts, const Json& previous) {
    Json sources = Json::array(), scope = Json::array(), grounding = Json::array();
    // Adds a line to grounding for a known or unknown section alike, but fills scope and sources
    // only for known ones. Limits and kill_switches share a settings source, so that source is
    // listed once while both names enter the scope.
    auto note = [&](const char* name, const Json& s) {
        std::string source = s.value("source", std::string());
        std::string status = s.value("status", std::string("unknown"));
        if (status == "known") {
            bool seen = false;
            for (const Json& x : sources) seen = seen || x == source;
            if (!seen) sources.push_back(source);
            scope.push_back(name);
        }
        grounding.push_back(std::string(name) + ": " + status + " (" + source + ")");
    };
    for (const char* name : {"spend", "burn", "limits", "kill_switches", "key_readiness", "events", "page"})
        if (packet.contains(name)) note(name, packet[name]);
    // The conditional produces a temporary copy, and binding it to a const reference keeps it
    // alive to the end of the function.
    const Json& project = packet.contains("project") ? packet["project"] : Json::object();
    // A missing snapshot is passed as an empty object, for which note falls back to the status
    // "unknown" and an empty source.
    note("project_limit_snapshot", project.value("limit_snapshot", Json::object()));
    note("project_evidence_snapshot", project.value("evidence_snapshot", Json::object()));
    Json selected = project.value("selected_project", Json());
    bool packets = project.value("limit_snapshot", Json::object()).value("status", "") == "known" ||
                   project.value("evidence_snapshot", Json::object()).value("status", "") == "known";
    // Without a selected project the binding is global_scope even if a snapshot is known. With
    // one, a single known snapshot is enough for page_packet_bound.
    std::string binding = selected.is_null() ? "global_scope"
                          : packets          ? "page_packet_bound"
                                             : "project_without_packet";
    std::string mode = packet.value("mode", std::string());
    // These words must equal what app_mode_word wrote into the packet; anything else is classed as
    // live.
    std::string tclass = mode == "showcase"  ? telemetry_class_of(AppMode::Showcase)
                         : mode == "sandbox" ? telemetry_class_of(AppMode::Sandbox)
                                             : telemetry_class_of(AppMode::Live);
    std::string context = "Grounded on the " + mode + " mode's own records";
    context += selected.is_null() ? " in global scope."
                                  : " and the page's packets for project " + selected.get<std::string>() + ".";
    // control_plane, project_memory and local_intelligence_tools are fixed values that do not
    // depend on the packet. fresh_as_of repeats the time passed to grounding_packet, which is when
    // the packet was built, not when its records were written.
    return {{"selected_project", selected},
            {"project_binding_status", binding},
            {"control_plane", true},
            {"context_scope", scope},
            {"grounding", grounding},
            {"grounding_context", context},
            {"telemetry_class", tclass},
            {"context_sources", sources},
            {"project_memory", {{"status", "not_indexed"}, {"top_sources", Json::array()}}},
            {"local_intelligence_tools", {{"status", "none"}, {"available_tool_count", 0}, {"enabled_tool_count", 0}}},
            {"fresh_as_of", packet.value("generated_at", std::string())},
            {"packet_inspector", packet_inspector(packet, facts, previous)}};
}

}  // namespace vexa::service::assistant
