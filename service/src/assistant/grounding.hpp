// What an assistant answer is grounded on: the service's own records of the
// request's app mode (spend, burn, limits, kill switches, key readiness,
// recent events) and the project packets the page sends, each section
// marked with where it came from and whether it is known. A section with
// no evidence stays "unknown" (never a zero). The packet becomes the
// model's prompt, and the answer's grounding fields are read from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "assistant/model_requests.hpp"
#include "assistant/packet_inspector.hpp"
#include "core/app_mode.hpp"

namespace vexa::service::assistant {

struct ServiceRecords {
    nlohmann::json stats;          // the stats record, null when it could not be read
    nlohmann::json burn;           // the burn record, null likewise
    nlohmann::json settings;       // the stored settings over the defaults, null likewise
    nlohmann::json key_readiness;  // provider -> "configured" / "missing", null likewise
    nlohmann::json events;         // the newest feed events, oldest first
};

nlohmann::json grounding_packet(AppMode mode, const ServiceRecords& records, const nlohmann::json& query,
                                std::int64_t now_ms);

Prompt grounded_prompt(const nlohmann::json& packet, std::string_view question);
Prompt refine_prompt(const nlohmann::json& packet, std::string_view question, std::string_view draft);

// The answer split at its section headings; text without headings is all summary.
nlohmann::json answer_sections(std::string_view text);

// The answer's grounding members: selected_project, project_binding_status,
// control_plane, context_scope, grounding, grounding_context,
// telemetry_class, context_sources, project_memory,
// local_intelligence_tools, fresh_as_of, packet_inspector (compared with
// `previous`, the mode's last request's basis, null when none).
nlohmann::json grounding_fields(const nlohmann::json& packet, const PacketFacts& facts, const nlohmann::json& previous);

}  // namespace vexa::service::assistant
