#include "frontier/heartbeat_report.hpp"

#include <cmath>
#include <ctime>

#include "frontier/named_fields.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

namespace {

using F = FieldKind;

// The evidence the page keeps about one model choice (current or latest).
const FieldList kModelChoice = {
    {"model", F::Text},
    {"source", F::Text},
    {"basis", F::Text},
    {"observed_at", F::Text},
    {"effort", F::Text},
    {"raw_model_label", F::Text},
    {"raw_effort_label", F::Text},
    {"submitted_model", F::Text},
    {"resolved_model", F::Text},
    {"conversation_last_used_model", F::Text},
    {"interaction_mode", F::Text},
    {"expected_interaction_mode", F::Text},
    {"evidence_surface_mode", F::Text},
    {"expected_evidence_surface_mode", F::Text},
    {"surface_mode", F::Text},
    {"speed_mode", F::Text},
    {"route_key", F::Text},
    {"route_kind", F::Text},
};

const FieldList kWebModelEvidence = {
    {"route_key", F::Text},
    {"invalidated_at", F::Text},
    {"current", F::Object, &kModelChoice},
    {"latest_meaningful", F::Object, &kModelChoice},
};

const FieldList kSelectedModel = {
    {"model", F::Text},          {"provider", F::Text},        {"thinking_tier", F::Text},
    {"reasoning_mode", F::Text}, {"raw_model_label", F::Text}, {"raw_effort_label", F::Text},
    {"freshness", F::Text},      {"observed_at", F::Text},     {"stale", F::Bool},
    {"thinking", F::Bool},
};

const FieldList kModelEvidence = {
    {"model", F::Text},
    {"thinking_tier", F::Text},
    {"reasoning_mode", F::Text},
    {"turn_count", F::Number},
    {"thinking", F::Bool},
    {"selected_model", F::Object, &kSelectedModel},
    {"web_model_evidence", F::Object, &kWebModelEvidence},
};

const FieldList kSizeEvidence = {
    {"estimated_tokens", F::Number},
    {"cumulative_estimated_tokens", F::Number},
    {"observed_tokens", F::Number},
    {"visible_char_count", F::Number},
    {"visible_word_count", F::Number},
    {"body_char_count", F::Number},
    {"body_word_count", F::Number},
    {"harvested_char_count", F::Number},
    {"harvested_word_count", F::Number},
    {"message_count", F::Number},
    {"block_count", F::Number},
    {"response_count", F::Number},
    {"dom_snapshot_count", F::Number},
    {"turn_count", F::Number},
    {"observed_fill_ratio", F::Number},
    {"context_limit", F::Number},
    {"assumed_context_limit", F::Number},
    {"accepted_estimated_tokens", F::Number},
    {"history_estimated_tokens", F::Number},
    {"composer_estimated_tokens", F::Number},
    {"pending_input_estimated_tokens", F::Number},
    {"history_attachment_count", F::Number},
    {"branch_epoch", F::Number},
    {"generated_paste_estimated_tokens", F::Number},
    {"generated_paste_count", F::Number},
    {"generated_paste_unproven_count", F::Number},
    {"snapshot_estimated_tokens", F::Number},
    {"visible_high_water_tokens", F::Number},
    {"thread_turn_tokens", F::Number},
    {"evidence_source", F::Text},
    {"evidence_confidence", F::Text},
    {"collected_at", F::Text},
    {"context_limit_basis", F::Text},
    {"pending_input_state", F::Text},
};

const FieldList kLedgerEvidence = {
    {"ttl_seconds", F::Number},
    {"sample_count", F::Number},
    {"max_estimated_tokens", F::Number},
    {"max_visible_char_count", F::Number},
    {"max_visible_word_count", F::Number},
    {"max_message_count", F::Number},
    {"max_block_count", F::Number},
    {"max_observed_fill_ratio", F::Number},
    {"max_pressure_ratio", F::Number},
    {"context_limit", F::Number},
    {"source", F::Text},
    {"confidence", F::Text},
    {"first_seen", F::Text},
    {"last_seen", F::Text},
    {"calculation_provider", F::Text},
    {"calculation_model", F::Text},
};

const FieldList kPressureDiagnostics = {
    {"selected_pressure_source", F::Text},
    {"score_treatment", F::Text},
    {"page_selection_score_treatment", F::Text},
    {"provider", F::Text},
    {"model", F::Text},
    {"selected_provider", F::Text},
    {"selected_host", F::Text},
    {"selected_conversation_id", F::Text},
    {"remembered_key", F::Text},
    {"remembered_identity_type", F::Text},
    {"remembered_lookup_reason", F::Text},
    {"ignored_stronger_remembered_reason", F::Text},
    {"published_model_ceiling_known", F::Bool},
    {"context_limit", F::Number},
    {"lower_bound_estimated_tokens", F::Number},
    {"lower_bound_observed_fill_ratio", F::Number},
    {"remembered_max_estimated_tokens", F::Number},
    {"remembered_max_observed_fill_ratio", F::Number},
    {"remembered_record_age_seconds", F::Number},
};

// The pressure observation. Its free "detail" text is not kept: the pages
// have their own wording for every state.
const FieldList kContextPressure = {
    {"has_signal", F::Bool},
    {"stale", F::Bool},
    {"context_lab_fixture", F::Bool},
    {"dev_override", F::Bool},
    {"confidence", F::Text},
    {"state", F::Text},
    {"evidence_state", F::Text},
    {"band", F::Text},
    {"provider", F::Text},
    {"model", F::Text},
    {"conversation_id", F::Text},
    {"updated_at", F::Text},
    {"evidence_source", F::Text},
    {"evidence_confidence", F::Text},
    {"score", F::Number},
    {"observed_fill_ratio", F::Number},
    {"context_limit", F::Number},
    {"ctx", F::Number},
    {"context_ceiling_tokens", F::Number},
    {"turn_count", F::Number},
    {"evidence_age_seconds", F::Number},
    {"estimated_tokens", F::Number},
    {"cumulative_estimated_tokens", F::Number},
    {"observed_tokens", F::Number},
    {"visible_char_count", F::Number},
    {"visible_word_count", F::Number},
    {"message_count", F::Number},
    {"block_count", F::Number},
    {"size_evidence", F::Object, &kSizeEvidence},
    {"ledger_evidence", F::Object, &kLedgerEvidence},
    {"pressure_diagnostics", F::Object, &kPressureDiagnostics},
};

bool is_id_char(char c) { return is_ascii_alnum(c) || c == '.' || c == '_' || c == ':' || c == '-'; }

std::string page_id_of(const Json& body) {
    for (const char* key : {"page_id", "tab_id"}) {
        auto it = body.find(key);
        if (it == body.end()) continue;
        std::string id;
        if (it->is_string()) id = it->get<std::string>();
        else if (it->is_number_integer()) id = "tab-" + std::to_string(it->get<std::int64_t>());
        else return "";
        if (id.empty() || id.size() > 80) return "";
        for (char c : id)
            if (!is_id_char(c)) return "";
        return id;
    }
    return "";
}

std::string text_field(const Json& body, const char* key, std::size_t most) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? clean_text(it->get<std::string>(), most) : std::string();
}

bool flag_field(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_boolean() && it->get<bool>();
}

std::string lower(std::string_view text) { return ascii_lowercase(text); }

// A path kept as a route: up to the query or fragment, printable, bounded.
std::string route_path(std::string_view path) {
    path = path.substr(0, std::min(path.find_first_of("?#"), path.size()));
    std::string out = clean_text(path, 200);
    return !out.empty() && out.front() == '/' ? out : std::string();
}

bool is_host_char(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

std::string clean_host(std::string_view host) {
    std::string h = lower(host.substr(0, std::min(host.find(':'), host.size())));
    if (h.empty() || h.size() > 253) return "";
    for (char c : h)
        if (!is_host_char(c)) return "";
    return h;
}

// The conversation id a chat route carries after "/c/".
std::string conversation_of_path(std::string_view path) {
    auto at = path.find("/c/");
    if (at == std::string_view::npos) return "";
    std::string_view rest = path.substr(at + 3);
    rest = rest.substr(0, std::min(rest.find('/'), rest.size()));
    return std::string(rest);
}

std::string conversation_id_of(const Json& body, const std::string& path) {
    std::string id = text_field(body, "conversation_id", 128);
    if (id.empty()) id = conversation_of_path(path);
    if (id.size() > 128) return "";
    for (char c : id)
        if (!is_id_char(c)) return "";
    return id;
}

std::optional<std::int64_t> iso_ms(const std::string& text) {
    std::tm tm{};
    const char* rest = strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!rest) return std::nullopt;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000;
}

std::optional<std::int64_t> activity_ms(const Json& body, std::int64_t now_ms) {
    auto it = body.find("last_activity_at");
    if (it == body.end()) return std::nullopt;
    std::optional<std::int64_t> ms;
    if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() > 0) {
        double v = it->get<double>();
        ms = static_cast<std::int64_t>(v > 1e12 ? v : v * 1000);
    } else if (it->is_string()) {
        ms = iso_ms(it->get<std::string>());
    }
    if (ms && *ms > now_ms) ms = now_ms;
    return ms;
}

// Present and null clears, present and an object replaces, absent keeps.
void read_optional_object(const Json& body, const char* key, const FieldList& fields, bool& present, Json& out) {
    auto it = body.find(key);
    present = it != body.end() && (it->is_null() || it->is_object());
    if (!present || it->is_null()) {
        out = nullptr;
        return;
    }
    Json kept = keep_named_fields(*it, fields);
    out = kept.empty() ? Json(nullptr) : std::move(kept);
}

}  // namespace

std::string report_page_id(const Json& body) { return page_id_of(body); }

HostAndPath host_and_path_of(std::string_view url) {
    std::string lowered = lower(url.substr(0, 8));
    std::size_t skip = lowered.rfind("https://", 0) == 0 ? 8 : lowered.rfind("http://", 0) == 0 ? 7 : 0;
    if (skip == 0) return {};
    std::string_view rest = url.substr(skip);
    std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, end);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    HostAndPath out{clean_host(authority), ""};
    if (out.host.empty()) return {};
    std::string_view path = rest.substr(end);
    out.path = path.empty() || path.front() != '/' ? "/" : route_path(path);
    return out;
}

std::string provider_family(std::string_view provider) {
    std::string p = lower(clean_text(provider, 32));
    if (p == "chatgpt" || p == "openai") return "chatgpt";
    if (p == "claude" || p == "anthropic") return "claude";
    if (p == "gemini" || p == "google") return "gemini";
    if (p.empty()) return "unknown";
    for (char c : p)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) return "unknown";
    return p;
}

Result<TabReport> read_heartbeat_report(const Json& body, std::int64_t now_ms) {
    if (!body.is_object()) return fail(ErrorKind::InvalidInput, kReportNotObject);
    TabReport r;
    r.page_id = page_id_of(body);
    if (r.page_id.empty()) return fail(ErrorKind::InvalidInput, kReportNoPageId);
    r.closed = flag_field(body, "closed");
    r.provider = provider_family(text_field(body, "provider", 32));

    HostAndPath where = host_and_path_of(text_field(body, "url", 2048));
    if (where.host.empty())
        where = {clean_host(text_field(body, "url_host", 253)), route_path(text_field(body, "url_path_head", 2048))};
    r.url_host = where.host;
    r.url_path_head = where.path;
    r.title_trunc = text_field(body, "title", 120);
    if (r.title_trunc.empty()) r.title_trunc = text_field(body, "title_trunc", 120);
    r.conversation_id = conversation_id_of(body, r.url_path_head);
    r.provider_project_id = text_field(body, "provider_project_id", 120);
    r.provider_project_url_path = route_path(text_field(body, "provider_project_url_path", 2048));
    r.provider_project_name = text_field(body, "provider_project_name", 80);
    r.focused = flag_field(body, "focused");
    r.visible = flag_field(body, "visible") || r.focused;
    r.last_activity_ms = activity_ms(body, now_ms);
    read_optional_object(body, "context_pressure", kContextPressure, r.has_pressure_key, r.context_pressure);
    read_optional_object(body, "model_evidence", kModelEvidence, r.has_model_key, r.model_evidence);
    return r;
}

}  // namespace vexa::service
