#include "assistant/google_adc.hpp"

#include <nlohmann/json.hpp>

#include "assistant/redaction.hpp"
#include "support/ascii.hpp"
#include "support/atomic_file.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

std::string env_text(const EnvLookup& env, const char* name) { return env(name).value_or(""); }

std::vector<std::string> candidate_paths(const AssistantSources& sources, const EnvLookup& env) {
    std::vector<std::string> paths;
    if (!sources.adc_file.empty()) paths.push_back(sources.adc_file);
    if (auto p = env_text(env, "GOOGLE_APPLICATION_CREDENTIALS"); !p.empty()) paths.push_back(p);
    if (auto p = env_text(env, "CLOUDSDK_CONFIG"); !p.empty())
        paths.push_back(p + "/application_default_credentials.json");
    if (auto home = env_text(env, "HOME"); !home.empty())
        paths.push_back(home + "/.config/gcloud/application_default_credentials.json");
    return paths;
}

std::string member(const Json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

}  // namespace

VertexSetup read_vertex_setup(const AssistantSources& sources, const EnvLookup& env) {
    VertexSetup s;
    for (const std::string& path : candidate_paths(sources, env)) {
        auto text = read_file(path);
        if (!text) continue;
        s.adc.path = path;
        // The parser's own message would quote the file: never passed on.
        Json doc = Json::parse(*text, nullptr, false);
        if (!doc.is_object()) {
            s.adc.error = "The Application Default Credentials file is not a JSON object.";
            break;
        }
        s.adc.type = member(doc, "type");
        s.adc.client_id = member(doc, "client_id");
        s.adc.client_secret = member(doc, "client_secret");
        s.adc.refresh_token = member(doc, "refresh_token");
        s.adc.quota_project_id = member(doc, "quota_project_id");
        if (s.adc.type != "authorized_user")
            s.adc.error = "Application Default Credentials of type \"" + redact_secrets(s.adc.type) +
                          "\" are not read here; sign in with gcloud auth application-default login.";
        else if (s.adc.client_id.empty() || s.adc.refresh_token.empty())
            s.adc.error = "The Application Default Credentials file has no client id or refresh token.";
        break;
    }
    s.project = sources.google_cloud_project;
    if (s.project.empty()) s.project = env_text(env, "GOOGLE_CLOUD_PROJECT");
    if (s.project.empty()) s.project = s.adc.quota_project_id;
    s.location = sources.google_cloud_location;
    if (s.location.empty()) s.location = env_text(env, "GOOGLE_CLOUD_LOCATION");
    if (s.location.empty()) s.location = "global";
    if (s.adc.path.empty() || !s.adc.error.empty()) s.missing_config.push_back("application_default_credentials");
    if (s.project.empty()) s.missing_config.push_back("google_cloud_project");
    if (s.adc.path.empty()) s.diagnostic = "No Application Default Credentials file was found on this device.";
    else if (!s.adc.error.empty()) s.diagnostic = s.adc.error;
    else if (s.project.empty())
        s.diagnostic = "Application Default Credentials found, but no Google Cloud project is configured.";
    return s;
}

Result<std::string> VertexTokens::token(const AdcFile& adc, const std::string& token_url, const CallLimits& limits) {
    std::lock_guard lock(mu_);
    auto now = std::chrono::steady_clock::now();
    if (!token_.empty() && refresh_token_ == adc.refresh_token && now < expires_) return token_;
    outbound::Request r;
    r.method = "POST";
    r.url = token_url;
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    r.body = "grant_type=refresh_token&client_id=" + percent_encode(adc.client_id) +
             "&client_secret=" + percent_encode(adc.client_secret) +
             "&refresh_token=" + percent_encode(adc.refresh_token);
    r = with_limits(std::move(r), limits);
    r.max_answer_bytes = 64 * 1024;
    auto answer = outbound::call(r);
    if (!answer) return fail(answer.error().kind, "Google token exchange: " + answer.error().message);
    std::vector<std::string> secrets = {adc.client_secret, adc.refresh_token};
    if (answer->status != 200)
        return fail(ErrorKind::Other, "Google token exchange answered " + std::to_string(answer->status) + ": " +
                                          upstream_error_text(answer->body, secrets));
    Json doc = Json::parse(answer->body, nullptr, false);
    std::string token = doc.is_object() ? member(doc, "access_token") : std::string();
    if (token.empty()) return fail(ErrorKind::Other, "Google token exchange answered without an access token.");
    long long seconds =
        doc.contains("expires_in") && doc["expires_in"].is_number_integer() ? doc["expires_in"].get<long long>() : 300;
    // A minute's margin, so a token is never sent in its last seconds.
    expires_ = now + std::chrono::seconds(std::max(0LL, seconds - 60));
    token_ = token;
    refresh_token_ = adc.refresh_token;
    return token_;
}

}  // namespace vexa::service::assistant
