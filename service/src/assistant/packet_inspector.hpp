// The inspector's description of one answer's grounding packet, so the
// operator can judge how far the answer can be trusted: what the question
// asked about and which packet sections cover it, what was left out and
// why, the packet's size against the model's budget, how it differs from
// the mode's previous request, and the packet itself with secret-like
// values masked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"

namespace vexa::service::assistant {

// The grounding packet's bound in bytes; a model reads about four bytes of
// JSON per token, so this is also the packet's token budget.
inline constexpr std::size_t kMaxPacketBytes = 48 * 1024;

// A packet value dropped for its size: {"left_out": why}.
inline bool left_out(const nlohmann::json& value) { return value.is_object() && value.contains("left_out"); }

// What the inspector needs of the request beside the packet.
struct PacketFacts {
    std::string question;          // the operator's prompt
    std::string intent;            // the request's intent, "custom" when none
    std::size_t prompt_bytes = 0;  // the system and user text sent to the model
    std::optional<std::int64_t> latency_ms;
    std::string provider, model;  // the lane that answered
};

// {packet_label, packet_family, intent, intent_label, latency_ms,
// token_estimate, question_analysis, coverage_contract, comparison (null
// without a previous request), redacted_context_pack, sections, mode,
// generated_at}. `previous` is the mode's last request's comparison_basis,
// null when none.
nlohmann::json packet_inspector(const nlohmann::json& packet, const PacketFacts& facts, const nlohmann::json& previous);

// What the next request is compared against, from an answer's inspector
// and the lane that answered.
nlohmann::json comparison_basis(const nlohmann::json& inspector, const std::string& provider, const std::string& model);

// The last request's comparison basis per app mode; requests of every
// worker thread read and replace it.
class PacketHistory {
public:
    nlohmann::json last(AppMode mode) const;
    void keep(AppMode mode, nlohmann::json basis);

private:
    mutable std::mutex mu_;
    std::map<AppMode, nlohmann::json> last_;
};

// The packet with every string passed through the secret redaction and the
// values of secret-named keys masked; the structure stays.
nlohmann::json redacted_pack(const nlohmann::json& packet);

}  // namespace vexa::service::assistant
