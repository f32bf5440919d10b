/*
 * Keeps one JSON scenario document for the sandbox mode and answers it together with that mode's
 * settings record. Storing and resetting both write the document through put_state and then finish
 * in sandbox_state, so a caller receives what was read back and not an echo of its input. A reset
 * also clears the sandbox credentials and settings before it writes a preset document. The first
 * error ends the call and is passed up.
 */
#include "sandbox/sandbox_state.hpp"

#include "settings/settings_service.hpp"
#include "storage/kv.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

namespace {

using Json = nlohmann::json;

// Reader and writer must use the same pair of names; changing either leaves documents already
// stored out of reach.
constexpr const char* kSpace = "sandbox";
constexpr const char* kName = "state";

// Each branch returns a complete document with the same keys, because put_state stores it whole
// and merges nothing. A key added to one preset belongs in the other too. A preset other than
// Empty gets the showcase document.
Json preset_state(SandboxPreset preset) {
    if (preset == SandboxPreset::Empty) {
        return {{"preset", "empty"},
                {"preset_id", "empty_posture"},
                {"provider_selection_mode", "empty"},
                {"provider_group", "core"},
                {"selected_providers", Json::array()},
                {"model_selection_mode", "single"},
                {"model_mix", "balanced"},
                {"spend_profile", "zero"},
                {"spend_monthly", 0},
                {"total_tpm", 0},
                {"intensity", 0},
                {"burstiness", 0},
                {"defcon", 5},
                {"primary_api_provider", "anthropic"},
                {"primary_provider", "anthropic"},
                {"frontier_activity", "quiet"},
                {"frontier_provider", "anthropic"},
                {"limit_provider", "none"},
                {"limit_hours", 3}};
    }
    return {{"preset", "showcase_baseline"},
            {"preset_id", "showcase_baseline"},
            {"provider_selection_mode", "all"},
            {"provider_group", "core"},
            {"selected_providers", Json::array()},
            {"model_selection_mode", "representative"},
            {"model_mix", "balanced"},
            {"spend_profile", "medium"},
            {"spend_monthly", 181.3},
            {"total_tpm", 78500},
            {"intensity", 55},
            {"burstiness", 42},
            {"defcon", 3},
            {"primary_api_provider", "anthropic"},
            {"primary_provider", "anthropic"},
            {"frontier_activity", "active"},
            {"frontier_provider", "anthropic"},
            {"limit_provider", "claude"},
            {"limit_hours", 3}};
}

Result<void> put_state(Database& db, const Json& state) {
    return db.write([&](Tx& tx) { return mode_document_put(tx, AppMode::Sandbox, kSpace, kName, state.dump()); });
}

}  // namespace

// The match is exact and case-sensitive: "Empty" gives nullopt, leaving the refusal to the caller.
std::optional<SandboxPreset> parse_sandbox_preset(std::string_view word) {
    if (word == "showcase_baseline") return SandboxPreset::ShowcaseBaseline;
    if (word == "empty") return SandboxPreset::Empty;
    return std::nullopt;
}

Result<Json> sandbox_state(Database& db, SettingsService& settings) {
    VEXA_ASSIGN_OR_RETURN(auto state,
                          db.read([&](Tx& tx) { return mode_document_get(tx, AppMode::Sandbox, kSpace, kName); }));
    // The settings are read after the transaction above has ended, so the two parts are not one
    // snapshot.
    VEXA_ASSIGN_OR_RETURN(Json record, settings.record(AppMode::Sandbox));
    Json value = nullptr;
    if (state) {
        // With exceptions turned off, nlohmann returns a discarded value for bad text. It is
        // replaced by null so that a damaged document still yields an answer with the settings.
        value = Json::parse(*state, nullptr, false);
        if (value.is_discarded()) value = nullptr;
    }
    return Json{{"state", std::move(value)}, {"settings", std::move(record)}};
}

Result<Json> store_sandbox_state(Database& db, SettingsService& settings, const Json& state) {
    VEXA_TRY(put_state(db, state));
    return sandbox_state(db, settings);
}

// The three steps are separate writes, not one transaction. If settings.reset fails, the
// credentials are already cleared and the old scenario remains; running the reset again repeats
// every step.
Result<Json> reset_sandbox(Database& db, SettingsService& settings, SandboxPreset preset) {
    VEXA_TRY(db.write([](Tx& tx) { return clear_credentials(tx, AppMode::Sandbox); }));
    VEXA_TRY(settings.reset(AppMode::Sandbox));
    VEXA_TRY(put_state(db, preset_state(preset)));
    return sandbox_state(db, settings);
}

}  // namespace vexa::service
