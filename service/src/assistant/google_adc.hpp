// Google Cloud Application Default Credentials for the Vertex lane, read
// from the standard places (the configured file, GOOGLE_APPLICATION_CREDENTIALS,
// $CLOUDSDK_CONFIG or ~/.config/gcloud application_default_credentials.json),
// and the access token exchanged for them at Google's OAuth token endpoint
// (a user's refresh token, or a service account's signed assertion)
// (configurable, so tests stand a fake in). Reading the file never calls
// out; the exchange happens only for a Vertex call, and its token is kept
// until shortly before it expires. Live mode only: a demo mode never
// borrows the device's credential.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "assistant/model_call.hpp"
#include "core/config.hpp"
#include "proxy/assistant_sources.hpp"
#include "support/result.hpp"

namespace vexa::service::assistant {

struct AdcFile {
    std::string path;                                     // where it was found; "" when none was
    std::string type;                                     // "authorized_user" or "service_account" are read
    std::string client_id, client_secret, refresh_token;  // authorized_user
    std::string client_email, private_key;                // service_account (PEM key)
    std::string quota_project_id, project_id;
    std::string error;  // why a found file cannot be used
};

// The state of the Vertex route: what is configured and what is missing.
struct VertexSetup {
    AdcFile adc;
    std::string project;
    std::string location;
    std::vector<std::string> missing_config;  // "application_default_credentials", "google_cloud_project"
    std::string diagnostic;
    bool ready() const { return missing_config.empty(); }
};

VertexSetup read_vertex_setup(const AssistantSources& sources, const EnvLookup& env);
// The files read_vertex_setup looks for, in the order it tries them.
std::vector<std::string> adc_candidate_paths(const AssistantSources& sources, const EnvLookup& env);

// A service account's signed token request (an RS256 JWT for the
// cloud-platform scope, valid one hour from now_s) for the token endpoint `audience`.
Result<std::string> service_account_assertion(const AdcFile& adc, const std::string& audience, std::int64_t now_s);

class VertexTokens {
public:
    // An access token for the file's credential, exchanged when none is kept.
    Result<std::string> token(const AdcFile& adc, const std::string& token_url, const CallLimits& limits);

private:
    std::mutex mu_;
    std::string identity_;  // whose token is kept (refresh token or account)
    std::string token_;
    std::chrono::steady_clock::time_point expires_{};
};

}  // namespace vexa::service::assistant
