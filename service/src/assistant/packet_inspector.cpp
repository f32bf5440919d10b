#include "assistant/packet_inspector.hpp"

#include <array>
#include <set>
#include <string_view>
#include <vector>

#include "assistant/redaction.hpp"
#include "support/ascii.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kBytesPerToken = 4;

std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// The packet's sections under the names the inspector shows.
struct SectionRef {
    const char* name;
    const char* pointer;
};
constexpr std::array<SectionRef, 9> kSections = {{
    {"spend", "/spend"},
    {"burn", "/burn"},
    {"limits", "/limits"},
    {"kill_switches", "/kill_switches"},
    {"key_readiness", "/key_readiness"},
    {"events", "/events"},
    {"page", "/page"},
    {"project_limit_snapshot", "/project/limit_snapshot"},
    {"project_evidence_snapshot", "/project/evidence_snapshot"},
}};

const Json& section_at(const Json& packet, const char* pointer) {
    static const Json none = Json::object();
    Json::json_pointer at(pointer);
    return packet.contains(at) && packet[at].is_object() ? packet[at] : none;
}

// A section the model can read: known and not dropped for its size.
bool present(const Json& s) {
    return s.value("status", std::string()) == "known" && !left_out(s.value("value", Json()));
}

// Words of the question that point at a section.
struct Term {
    const char* word;
    const char* section;
};
constexpr std::array<Term, 27> kTerms = {{
    {"spend", "spend"},       {"spent", "spend"},        {"cost", "spend"},          {"costs", "spend"},
    {"bill", "spend"},        {"billing", "spend"},      {"price", "spend"},         {"burn", "burn"},
    {"pace", "burn"},         {"rate", "burn"},          {"runway", "burn"},         {"velocity", "burn"},
    {"budget", "limits"},     {"budgets", "limits"},     {"limit", "limits"},        {"limits", "limits"},
    {"cap", "limits"},        {"headroom", "limits"},    {"kill", "kill_switches"},  {"blocked", "kill_switches"},
    {"key", "key_readiness"}, {"keys", "key_readiness"}, {"vault", "key_readiness"}, {"error", "events"},
    {"errors", "events"},     {"events", "events"},      {"alert", "events"},
}};

// The sections an intent of the pages' prompt chips stands on.
struct IntentNeed {
    const char* intent;
    std::array<const char*, 3> sections;
};
constexpr std::array<IntentNeed, 4> kIntentNeeds = {{
    {"suggest-limits", {"limits", "spend", "burn"}},
    {"why-trigger", {"limits", "events", "kill_switches"}},
    {"explain-view", {"page", "", ""}},
    {"explain-posture", {"limits", "spend", ""}},
}};

// Other names the operator uses for a provider.
constexpr std::array<std::pair<const char*, const char*>, 4> kProviderAliases = {{
    {"claude", "anthropic"},
    {"gemini", "google"},
    {"chatgpt", "openai"},
    {"gpt", "openai"},
}};

bool word_char(char c) { return is_ascii_alnum(c) || c == '_'; }

// Whether `word` stands in `text` (both lower case) between non-word characters.
bool has_word(std::string_view text, std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        bool open = at == 0 || !word_char(text[at - 1]);
        std::size_t end = at + word.size();
        bool close = end >= text.size() || !word_char(text[end]);
        if (open && close) return true;
    }
    return false;
}

std::string question_type_of(std::string_view q) {
    if (q.starts_with("why") || has_word(q, "why")) return "explanation";
    for (const char* w : {"should", "suggest", "recommend", "change", "raise", "lower"})
        if (has_word(q, w)) return "recommendation";
    for (const char* w : {"how", "what", "which", "when", "is", "are", "show", "list"})
        if (q.starts_with(w)) return "lookup";
    return "open";
}

std::string upper(std::string_view word) {
    std::string out(word);
    for (char& c : out) c = ascii_upper(c);
    return out;
}

// "suggest-limits" -> "SUGGEST LIMITS"
std::string label_of(std::string_view word) {
    std::string out = upper(word);
    for (char& c : out)
        if (c == '-' || c == '_') c = ' ';
    return out;
}

void add_unique(Json& list, const std::string& value) {
    for (const Json& x : list)
        if (x == value) return;
    list.push_back(value);
}

Json names_of(const std::set<std::string>& s) {
    Json out = Json::array();
    for (const auto& x : s) out.push_back(x);
    return out;
}

Json question_analysis(const Json& packet, const PacketFacts& facts, const std::string& scope) {
    const std::string q = ascii_lowercase(facts.question);
    const Json& spend = section_at(packet, "/spend").value("value", Json());
    const Json providers = spend.is_object() && spend.contains("providers") && spend["providers"].is_object() &&
                                   !left_out(spend["providers"])
                               ? spend["providers"]
                               : Json::object();
    std::set<std::string> known_providers;
    for (const auto& [id, _] : providers.items()) known_providers.insert(id);
    const Json& keys = section_at(packet, "/key_readiness").value("value", Json());
    if (keys.is_object())
        for (const auto& [id, _] : keys.items()) known_providers.insert(id);
    Json matched_providers = Json::array(), matched_models = Json::array(), terms = Json::array();
    for (const std::string& id : known_providers)
        if (has_word(q, id)) add_unique(matched_providers, id);
    for (const auto& [alias, id] : kProviderAliases)
        if (has_word(q, alias)) add_unique(matched_providers, id);
    for (const auto& [id, record] : providers.items()) {
        if (!record.is_object() || !record.contains("models") || !record["models"].is_object()) continue;
        for (const auto& [model, _] : record["models"].items())
            if (has_word(q, ascii_lowercase(model))) add_unique(matched_models, model);
    }
    for (const Term& t : kTerms)
        if (has_word(q, t.word)) add_unique(terms, t.section);
    return {{"question_type", question_type_of(q)},
            {"scope", scope},
            {"matched_providers", matched_providers},
            {"matched_models", matched_models},
            {"evidence_terms", terms}};
}

// A section the page sends with the question rather than one of the service's records.
bool from_page(const Json& s) { return s.value("source", std::string()).starts_with("page."); }

std::string missing_reason(const Json& s) {
    if (left_out(s.value("value", Json()))) return "The page's packet is larger than the assistant sends to a model.";
    if (from_page(s)) return "The page sent no such packet with the question.";
    return "The service could not read this record.";
}

Json coverage_contract(const Json& packet, const PacketFacts& facts, const Json& analysis, bool project) {
    std::set<std::string> required;
    for (const Json& t : analysis["evidence_terms"]) required.insert(t.get<std::string>());
    for (const IntentNeed& need : kIntentNeeds)
        if (facts.intent == need.intent)
            for (const char* s : need.sections)
                if (*s) required.insert(s);
    if (required.empty()) required.insert("spend");  // a monitoring question is a spend question first
    if (project) required.insert("project_limit_snapshot");

    std::set<std::string> req_present, req_missing, optional, excluded, unavailable;
    Json reasons = Json::object();
    for (const SectionRef& ref : kSections) {
        const Json& s = section_at(packet, ref.pointer);
        const bool req = required.count(ref.name) != 0;
        if (present(s)) {
            (req ? req_present : optional).insert(ref.name);
            continue;
        }
        if (left_out(s.value("value", Json()))) (from_page(s) ? unavailable : excluded).insert(ref.name);
        if (req) {
            req_missing.insert(ref.name);
            reasons[ref.name] = missing_reason(s);
        }
    }
    // The per-provider detail goes first when the packet outgrows its bound.
    const Json& spend = section_at(packet, "/spend").value("value", Json());
    const bool detail_dropped = spend.is_object() && spend.contains("providers") && left_out(spend["providers"]);
    if (detail_dropped) excluded.insert("provider_detail");
    const bool partial = spend.is_object() &&
                         (spend.value("cost_partial", false) == true || spend.value("tokens_partial", false) == true);

    Json notes = Json::array();
    notes.push_back(std::to_string(req_present.size()) + " of " + std::to_string(required.size()) +
                    " required sections are present.");
    for (const auto& e : excluded) notes.push_back(e + " was left out: too large to send to a model.");
    if (partial) notes.push_back("Some request costs or token counts are unknown: the spend totals are partial.");
    if (!req_missing.empty())
        notes.push_back("INSTRUCTION: the missing sections are unknown; the answer must not treat them as zero.");
    const char* level = !req_missing.empty()                                   ? "low"
                        : !excluded.empty() || !unavailable.empty() || partial ? "medium"
                                                                               : "high";
    return {{"confidence_level", level},
            {"token_budget", kMaxPacketBytes / kBytesPerToken},
            {"required_present", names_of(req_present)},
            {"required_missing", names_of(req_missing)},
            {"optional_included", names_of(optional)},
            {"intentionally_excluded", names_of(excluded)},
            {"requested_but_unavailable", names_of(unavailable)},
            {"confidence_notes", notes},
            {"missing_reasons", reasons}};
}

Json comparison_of(const Json& previous, const Json& inspector, const PacketFacts& facts) {
    if (!previous.is_object()) return nullptr;
    std::set<std::string> before, now;
    for (const Json& s : previous.value("sections_present", Json::array())) before.insert(s.get<std::string>());
    for (const Json& s : inspector["coverage_contract"]["required_present"]) now.insert(s.get<std::string>());
    for (const Json& s : inspector["coverage_contract"]["optional_included"]) now.insert(s.get<std::string>());
    std::set<std::string> added, removed;
    for (const auto& s : now)
        if (!before.count(s)) added.insert(s);
    for (const auto& s : before)
        if (!now.count(s)) removed.insert(s);
    const std::int64_t tokens = inspector["token_estimate"]["estimated_tokens"].get<std::int64_t>();
    return {{"previous_intent", previous.value("intent", Json())},
            {"previous_intent_label", previous.value("intent_label", Json())},
            {"previous_packet_family", previous.value("packet_family", Json())},
            {"previous_timestamp", previous.value("generated_at", Json())},
            {"token_delta", tokens - previous.value("estimated_tokens", std::int64_t{0})},
            {"family_changed", previous.value("packet_family", std::string()) != inspector["packet_family"]},
            {"intent_changed", previous.value("intent", std::string()) != facts.intent},
            {"provider_changed", previous.value("provider", std::string()) != facts.provider},
            {"model_changed", previous.value("model", std::string()) != facts.model},
            {"sections_added", names_of(added)},
            {"sections_removed", names_of(removed)}};
}

bool secret_named(std::string_view key) {
    const std::string k = ascii_lowercase(key);
    for (const char* w : {"key", "token", "secret", "password", "authorization", "credential"})
        if (k.find(w) != std::string::npos) return true;
    return false;
}

}  // namespace

Json redacted_pack(const Json& packet) {
    if (packet.is_string()) return redact_secrets(packet.get<std::string>());
    if (packet.is_array()) {
        Json out = Json::array();
        for (const Json& x : packet) out.push_back(redacted_pack(x));
        return out;
    }
    if (!packet.is_object()) return packet;
    Json out = Json::object();
    for (const auto& [k, v] : packet.items())
        out[k] = v.is_string() && secret_named(k) ? Json("[redacted]") : redacted_pack(v);
    return out;
}

Json packet_inspector(const Json& packet, const PacketFacts& facts, const Json& previous) {
    const Json selected = packet.contains("project") && packet["project"].is_object()
                              ? packet["project"].value("selected_project", Json())
                              : Json();
    const bool project = selected.is_string();
    const std::string family = project ? "project_control_plane" : "global_control_plane";
    const std::size_t pack_bytes = dump(packet).size();

    Json sections = Json::array();
    for (const SectionRef& ref : kSections) {
        const Json& s = section_at(packet, ref.pointer);
        sections.push_back({{"section", ref.name},
                            {"source", s.value("source", std::string())},
                            {"status", s.value("status", std::string("unknown"))},
                            {"bytes", s.contains("value") ? dump(s["value"]).size() : 0}});
    }
    Json analysis = question_analysis(packet, facts, project ? "project" : "global");
    Json inspector = {{"mode", packet.value("mode", std::string())},
                      {"generated_at", packet.value("generated_at", std::string())},
                      {"packet_family", family},
                      {"packet_label", project ? "PROJECT CONTROL-PLANE PACKET · " + upper(selected.get<std::string>())
                                               : std::string("GLOBAL CONTROL-PLANE PACKET")},
                      {"intent", facts.intent},
                      {"intent_label", label_of(facts.intent)},
                      {"latency_ms", facts.latency_ms ? Json(*facts.latency_ms) : Json(nullptr)},
                      {"token_estimate",
                       {{"estimated_tokens", (facts.prompt_bytes + kBytesPerToken - 1) / kBytesPerToken},
                        {"context_pack_bytes", pack_bytes},
                        {"prompt_bytes", facts.prompt_bytes},
                        {"estimation_method", "bytes / 4 heuristic"}}},
                      {"question_analysis", analysis},
                      {"coverage_contract", coverage_contract(packet, facts, analysis, project)},
                      {"sections", sections},
                      {"redacted_context_pack", redacted_pack(packet)}};
    inspector["comparison"] = comparison_of(previous, inspector, facts);
    return inspector;
}

Json comparison_basis(const Json& inspector, const std::string& provider, const std::string& model) {
    if (!inspector.is_object() || !inspector.contains("coverage_contract")) return nullptr;
    Json present = Json::array();
    for (const char* list : {"required_present", "optional_included"})
        for (const Json& s : inspector["coverage_contract"].value(list, Json::array())) present.push_back(s);
    return {{"intent", inspector.value("intent", Json())},
            {"intent_label", inspector.value("intent_label", Json())},
            {"packet_family", inspector.value("packet_family", Json())},
            {"generated_at", inspector.value("generated_at", Json())},
            {"estimated_tokens", inspector["token_estimate"].value("estimated_tokens", std::int64_t{0})},
            {"provider", provider},
            {"model", model},
            {"sections_present", present}};
}

Json PacketHistory::last(AppMode mode) const {
    std::lock_guard lock(mu_);
    auto it = last_.find(mode);
    return it == last_.end() ? Json() : it->second;
}

void PacketHistory::keep(AppMode mode, Json basis) {
    std::lock_guard lock(mu_);
    last_[mode] = std::move(basis);
}

}  // namespace vexa::service::assistant
