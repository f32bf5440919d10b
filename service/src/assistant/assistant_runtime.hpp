// The assistant's request handling: the local runtimes' probes and calls,
// the cloud lanes with the request mode's own vault keys (a demo mode never
// borrows live's), grounded queries, the draft refine, runtime tests and the
// provider status. Live cloud answers are stored as request rows (capture
// method "assistant_cloud"); when the assistant's spend is both counted and
// enforced, admission control decides before any call is made. Demo modes
// store nothing. Prompts, keys and tokens are never logged.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "assistant/google_adc.hpp"
#include "assistant/model_call.hpp"
#include "assistant/packet_inspector.hpp"
#include "core/app_mode.hpp"
#include "core/http_reply.hpp"
#include "storage/database.hpp"

namespace vexa::service {
struct MeteringRuntime;
}

namespace vexa::service::assistant {

class AssistantRuntime {
public:
    AssistantRuntime(MeteringRuntime& rt, EnvLookup env) : rt_(rt), env_(std::move(env)) {}

    // GET /assistant/local/status: always 200, offline with the reason when unreachable.
    nlohmann::json local_status(const std::string& runtime_type, const std::string& base_url, const std::string& key);
    Reply query(AppMode mode, const nlohmann::json& body);
    Reply refine(AppMode mode, const nlohmann::json& body);
    Reply runtime_test(AppMode mode, const nlohmann::json& body);
    Reply provider_status(AppMode mode);
    Reply custom_endpoint(AppMode mode);
    Reply save_custom_endpoint(AppMode mode, const nlohmann::json& body);
    Reply test_custom_endpoint(AppMode mode);

    struct Lane;  // one model call's outcome, as the answer reports it

private:
    CallLimits limits() const;
    Lane run_local(const nlohmann::json& body, const Prompt& prompt, const char* role);
    Lane run_cloud(AppMode mode, const nlohmann::json& body, const Prompt& prompt, const char* role);
    VertexSetup vertex_setup() const;
    // The grounding packet of a query: the service's records read once.
    nlohmann::json packet_for(AppMode mode, const nlohmann::json& body);
    // previous: the mode's last request's packet basis, for the inspector's comparison.
    Reply answer_on(AppMode mode, const nlohmann::json& body, const nlohmann::json& packet, const std::string& question,
                    const std::string& lane_value, const nlohmann::json& previous);
    // packet: the one the request already read, else read here.
    Reply refine_on(AppMode mode, const nlohmann::json& body, const nlohmann::json* packet,
                    const nlohmann::json& previous);
    // An answered request becomes the one the next is compared with.
    void remember(AppMode mode, const Reply& answered);

    MeteringRuntime& rt_;
    EnvLookup env_;
    VertexTokens tokens_;
    PacketHistory history_;
};

// The store's part of the assistant member of the background status and
// the provider status: which providers hold a usable key in the mode's
// vault and the state of its custom endpoint, a small record that stays the
// same while the store does.
Result<nlohmann::json> assistant_auth_stored(Tx& tx, AppMode mode);
// The member itself, {provider_auth}: that record with the device's ADC
// file, read now (never kept, so a sign-in or a removed file shows at once)
// and without calling out. Outside the store's transaction.
nlohmann::json assistant_auth_member(AppMode mode, const nlohmann::json& stored, const AssistantSources& sources,
                                     const EnvLookup& env);

}  // namespace vexa::service::assistant
