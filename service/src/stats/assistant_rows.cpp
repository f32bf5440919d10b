#include "stats/assistant_rows.hpp"

#include "storage/kv.hpp"

namespace vexa::service {

bool is_assistant_row(std::string_view provider, std::string_view capture_method) {
    // The providers of the seeks in assistant_rows.
    return capture_method == kAssistantCaptureMethod &&
           (provider == "openai" || provider == "anthropic" || provider == "google" || provider == "openrouter" ||
            provider == "custom_openai");
}

bool assistant_rows_left_out(const nlohmann::json& settings) {
    return settings.is_object() && settings.value("assistant_include_in_monitored_stats", true) == false;
}

Result<bool> assistant_rows_left_out(Tx& tx, AppMode mode) {
    if (is_demo_mode(mode)) return false;
    // The one settings key, read where the settings keep it; a value that
    // no longer parses reads as its default (counted), as the settings do.
    VEXA_ASSIGN_OR_RETURN(auto text, mode_document_get(tx, mode, "settings", "assistant_include_in_monitored_stats"));
    if (!text) return false;
    auto value = nlohmann::json::parse(*text, nullptr, false);
    return value.is_boolean() && !value.get<bool>();
}

Result<std::map<std::string, std::int64_t>> assistant_row_counts(Tx& tx, AppMode mode) {
    // From the per-method counts the store keeps with every insert
    // (stats/capture_counts.hpp): a handful of rows, however many answers
    // the assistant has stored.
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, requests FROM request_capture_counts WHERE "
                                                      "mode = ?1 AND provider IN ('openai', 'anthropic', 'google', "
                                                      "'openrouter', 'custom_openai') AND capture_method = ?2"));
    st.bind(1, app_mode_word(mode)).bind(2, std::string_view(kAssistantCaptureMethod));
    std::map<std::string, std::int64_t> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out[st.text(0)] = st.integer(1);
    }
    return out;
}

Result<std::vector<AssistantRow>> assistant_rows(Tx& tx, AppMode mode, std::int64_t since_ms, std::int64_t until_ms,
                                                 const char* bucket_format) {
    std::vector<AssistantRow> out;
    if (since_ms >= until_ms) return out;
    // One seek per provider the assistant calls, through (mode, provider,
    // capture_method, ts_ms). Without a format the local bucket is null, and
    // no local time is worked out.
    VEXA_ASSIGN_OR_RETURN(
        auto st, Statement::prepare(
                     tx,
                     "SELECT ts_ms, provider, model, model_key, project, cost_micros, input_tokens, output_tokens,"
                     " cached_tokens, latency_ms, status = 0 OR status >= 400 OR outcome <> 'complete',"
                     " strftime(?5, ts_ms / 1000, 'unixepoch', 'localtime')"
                     " FROM requests WHERE mode = ?1 AND provider IN"
                     " ('openai', 'anthropic', 'google', 'openrouter', 'custom_openai')"
                     " AND capture_method = ?2 AND ts_ms >= ?3 AND ts_ms < ?4 ORDER BY ts_ms"));
    st.bind(1, app_mode_word(mode))
        .bind(2, std::string_view(kAssistantCaptureMethod))
        .bind(3, since_ms)
        .bind(4, until_ms);
    if (bucket_format) st.bind(5, std::string_view(bucket_format));
    else st.bind_null(5);
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        AssistantRow r;
        r.ts_ms = st.integer(0);
        r.provider = st.text(1);
        r.model = st.text(2);
        r.model_key = st.text(3);
        r.project = st.text(4);
        auto opt = [&](int i) { return st.is_null(i) ? std::nullopt : std::optional<std::int64_t>(st.integer(i)); };
        r.cost_micros = opt(5);
        r.input_tokens = opt(6);
        r.output_tokens = opt(7);
        r.cached_tokens = opt(8);
        r.latency_ms = st.integer(9);
        r.failed = st.integer(10) != 0;
        if (bucket_format) r.local_bucket = st.text(11);
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace vexa::service
