#include "background/background_status.hpp"

#include "assistant/assistant_runtime.hpp"
#include "assistant/google_adc.hpp"
#include "collectors/org_collectors.hpp"
#include "core/config.hpp"
#include "core/http_reply.hpp"
#include "frontier/frontier_status.hpp"
#include "metering/metering_runtime.hpp"
#include "settings/settings_service.hpp"
#include "stats/capture_counts.hpp"
#include "stats/row_sums.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

using Json = nlohmann::json;

enum class KeptStatus { Only, OrBuilt };

// What the status reads from the store: its text and the store's part of
// its assistant member, kept while the store is unchanged, and the
// recording switches it is shown under.
struct StatusStored {
    std::shared_ptr<const std::string> text;       // null when not kept and only the kept one was asked for
    std::shared_ptr<const std::string> assistant;  // its record, completed with the ADC file when sent
    bool recording = true;
    bool live_recording = true;
};

Result<Json> status_record(MeteringRuntime& rt, Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto live, rt.ctx.settings.stored(tx, AppMode::Live));
    VEXA_ASSIGN_OR_RETURN(auto settings, rt.ctx.settings.stored(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto keys, active_masked(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto totals, capture_totals(tx, mode));
    Json auth = Json::object(), providers = Json::object(), paths = Json::object(), proxied = Json::object();
    const bool api_recording = api_recording_enabled(*live);
    std::vector<std::string> names;
    for (const auto& p : rt.prices.proxy_providers()) names.push_back(p.provider);
    VEXA_ASSIGN_OR_RETURN(auto collectors, rt.collectors->status_records(tx, names, mode, api_recording));
    for (const auto& p : rt.prices.proxy_providers()) {
        paths[p.provider] = p.base_path;
        bool configured = keys.count(p.provider) != 0;
        auth[p.provider] = {{"mode", "api_key"},
                            {"status", configured ? "configured" : "missing"},
                            {"configured", configured},
                            {"missing_config", configured ? Json::array() : Json::array({"api_key"})},
                            {"key_source", configured ? Json("vexa_vault") : Json(nullptr)}};
        Json& collector = collectors[p.provider];
        collector["configured"] = configured || !collector["key_source"].is_null();
        const Json& proxy_rows = collector["capture_breakdown"]["proxy_request"];
        const bool partial = p.provider == "alibaba" || p.provider == "together";
        proxied[p.provider] = {
            {"supported", true},
            {"support_tier", partial ? "PARTIAL" : "SUPPORTED"},
            {"base_path", p.base_path},
            {"observed_rows", proxy_rows["stored_rows"]},
            {"last_proxy_at", proxy_rows["last_ingest_at"]},
            {"detail", partial
                           ? "Request-side capture with partial usage metadata from this provider."
                           : "Per-request capture while your client points at " + p.base_path + " on this service."}};
        providers[p.provider] = std::move(collector);
    }
    return Json{{"mode", app_mode_word(mode)},
                {"api", {{"provider_auth", auth}, {"providers", providers}}},
                {"background_recording", settings->value("background_recording", Json::object())},
                {"proxy",
                 {{"base_paths", paths},
                  {"providers", proxied},
                  {"captured_requests", totals.captured},
                  {"last_capture_at", totals.last_ms ? Json(iso_utc_ms(totals.last_ms)) : Json(nullptr)}}}};
}

Result<StatusStored> status_stored(MeteringRuntime& rt, Tx& tx, AppMode mode, KeptStatus kept) {
    StatusStored out;
    // The reports are live data, shown only while live recording allows it.
    VEXA_ASSIGN_OR_RETURN(auto own, rt.ctx.settings.stored(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto live, rt.ctx.settings.stored(tx, AppMode::Live));
    out.recording = frontier_recording_enabled(*own);
    out.live_recording = frontier_recording_enabled(*live);
    if (kept == KeptStatus::Only) {
        VEXA_ASSIGN_OR_RETURN(out.text, rt.background_status.kept(tx, mode));
        VEXA_ASSIGN_OR_RETURN(out.assistant, rt.background_assistant.kept(tx, mode));
        if (!out.assistant) out.text = nullptr;
        return out;
    }
    VEXA_ASSIGN_OR_RETURN(out.text, rt.background_status.text(tx, mode, [&] { return status_record(rt, tx, mode); }));
    VEXA_ASSIGN_OR_RETURN(out.assistant, rt.background_assistant.text(
                                             tx, mode, [&] { return assistant::assistant_auth_stored(tx, mode); }));
    return out;
}

// Built outside the database lock: the reports live in memory, and the
// device's credentials file is read as it is now.
std::shared_ptr<const std::string> status_text(MeteringRuntime& rt, AppMode mode, const StatusStored& stored) {
    std::int64_t now = rt.ctx.clock.wall_ms();
    if (!stored.live_recording) rt.frontier.clear();
    FrontierGate gate = is_demo_mode(mode)       ? FrontierGate::DemoMode
                        : !stored.live_recording ? FrontierGate::RecordingOff
                                                 : FrontierGate::Shown;
    FrontierStatusTexts parts = rt.frontier.status_texts(mode, gate, stored.recording, now);
    // The assistant member reads the credentials file as it is now; it is
    // built again only when that file (or the store's part) changed.
    auto assistant = rt.background_assistant_member.text(
        mode, assistant::adc_candidate_paths(rt.sources.assistant, process_env), *stored.assistant, [&] {
            return reply_text(assistant::assistant_auth_member(mode, Json::parse(*stored.assistant, nullptr, false),
                                                               rt.sources.assistant, process_env));
        });
    // In the order of the names, as a JSON object writes its members.
    return std::make_shared<const std::string>(
        with_member_texts(*stored.text, {{"assistant", *assistant},
                                         {"context_gauge", std::move(parts.context_gauge)},
                                         {"frontier", std::move(parts.frontier)}}));
}

}  // namespace

std::shared_ptr<const std::string> kept_background_status(MeteringRuntime& rt, AppMode mode) {
    auto stored = rt.ctx.db.read_now([&](Tx& tx) { return status_stored(rt, tx, mode, KeptStatus::Only); });
    if (!stored || !stored->text) return nullptr;
    return status_text(rt, mode, *stored);
}

Result<std::shared_ptr<const std::string>> background_status(MeteringRuntime& rt, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto stored,
                          rt.ctx.db.read([&](Tx& tx) { return status_stored(rt, tx, mode, KeptStatus::OrBuilt); }));
    return status_text(rt, mode, stored);
}

}  // namespace vexa::service
