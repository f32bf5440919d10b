/*
 * Finds a Google credential file on the device, works out the project and location for Vertex
 * calls, and exchanges the credential for an access token. read_vertex_setup does the local part
 * and reports problems as data in VertexSetup instead of failing. VertexTokens::token takes the
 * AdcFile from that setup and posts either a refresh token or an assertion signed by
 * service_account_assertion. The resulting token is kept in the object under a mutex and reused
 * until its shortened lifetime ends or another credential is passed in.
 */
#include "assistant/google_adc.hpp"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <nlohmann/json.hpp>

#include "assistant/redaction.hpp"
#include "crypto/base64.hpp"
#include "notifications/push_crypto.hpp"
#include "support/ascii.hpp"
#include "support/atomic_file.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

std::string env_text(const EnvLookup& env, const char* name) { return env(name).value_or(""); }

// Lists places to look without checking that a file exists there. An unset or empty variable adds
// no path, so the list can be empty, and the configured file goes ahead of the environment.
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

// A missing key, a value that is not a string and a j that is not an object all give "", so
// callers need just one emptiness test.
std::string member(const Json& j, const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
}

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Signs with RSA and SHA-256, the pair that the RS256 header in service_account_assertion
// announces. The result is raw signature bytes, not text.
Result<std::string> rs256_sign(const std::string& pem, std::string_view message) {
    const char* const bad = "The service account's private key cannot sign.";
    // The memory BIO reads pem in place without copying it, so pem must outlive bio.
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio) return fail(ErrorKind::Other, bad);
    notifications::push_crypto::Pkey key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    // PEM can hold other key kinds, such as EC, which would sign with an algorithm that
    // contradicts the RS256 header.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return fail(ErrorKind::InvalidInput, bad);
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    std::size_t len = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    // With a null output buffer EVP_DigestSign reports just the largest signature size in len; the
    // second call below writes the signature.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &len, data, message.size()) != 1)
        return fail(ErrorKind::Other, bad);
    std::string sig(len, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(sig.data()), &len, data, message.size()) != 1)
        return fail(ErrorKind::Other, bad);
    // The second call sets len to the bytes really written, which may be fewer than the size first
    // reported.
    sig.resize(len);
    return sig;
}

}  // namespace

Result<std::string> service_account_assertion(const AdcFile& adc, const std::string& audience, std::int64_t now_s) {
    std::string head = base64url_encode(Json{{"alg", "RS256"}, {"typ", "JWT"}}.dump());
    std::string claims = base64url_encode(Json{
        {"iss", adc.client_email},
        {"scope", "https://www.googleapis.com/auth/cloud-platform"},
        {"aud", audience},
        {"iat", now_s},
        {"exp", now_s + 3600}}.dump());
    // The signature covers this exact encoded text, so the same string has to be sent; encoding
    // the JSON again could change the bytes and break verification.
    std::string signing_input = head + "." + claims;
    VEXA_ASSIGN_OR_RETURN(std::string sig, rs256_sign(adc.private_key, signing_input));
    return signing_input + "." + base64url_encode(sig);
}

std::vector<std::string> adc_candidate_paths(const AssistantSources& sources, const EnvLookup& env) {
    return candidate_paths(sources, env);
}

VertexSetup read_vertex_setup(const AssistantSources& sources, const EnvLookup& env) {
    VertexSetup s;
    // The first readable file decides. If it turns out malformed or incomplete the search still
    // stops, so a broken configured file is reported instead of being hidden by a later one.
    for (const std::string& path : candidate_paths(sources, env)) {
        auto text = read_file(path);
        if (!text) continue;
        // Set before parsing, because an empty path means that no file was found, while a path
        // together with an error means that one was found but cannot be used.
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
        s.adc.client_email = member(doc, "client_email");
        s.adc.private_key = member(doc, "private_key");
        s.adc.project_id = member(doc, "project_id");
        if (s.adc.type == "authorized_user") {
            if (s.adc.client_id.empty() || s.adc.refresh_token.empty())
                s.adc.error = "The Application Default Credentials file has no client id or refresh token.";
        } else if (s.adc.type == "service_account") {
            if (s.adc.client_email.empty() || s.adc.private_key.empty())
                s.adc.error = "The service account file has no client email or private key.";
        } else {
            s.adc.error =
                "Application Default Credentials of this type are not read here; use a user sign-in "
                "(gcloud auth application-default login) or a service account key file.";
        }
        break;
    }
    s.project = sources.google_cloud_project;
    if (s.project.empty()) s.project = env_text(env, "GOOGLE_CLOUD_PROJECT");
    // The file's own projects are the last resort, after the settings and the environment, and the
    // quota project goes ahead of the account's home project.
    if (s.project.empty()) s.project = s.adc.quota_project_id;
    if (s.project.empty()) s.project = s.adc.project_id;
    s.location = sources.google_cloud_location;
    if (s.location.empty()) s.location = env_text(env, "GOOGLE_CLOUD_LOCATION");
    if (s.location.empty()) s.location = "global";
    if (s.adc.path.empty() || !s.adc.error.empty()) s.missing_config.push_back("application_default_credentials");
    if (s.project.empty()) s.missing_config.push_back("google_cloud_project");
    // One message is shown, for the earliest obstacle: a missing project is mentioned only once
    // the credential itself is usable. missing_config can still list both.
    if (s.adc.path.empty()) s.diagnostic = "No Application Default Credentials file was found on this device.";
    else if (!s.adc.error.empty()) s.diagnostic = s.adc.error;
    else if (s.project.empty())
        s.diagnostic = "Application Default Credentials found, but no Google Cloud project is configured.";
    return s;
}

Result<std::string> VertexTokens::token(const AdcFile& adc, const std::string& token_url, const CallLimits& limits) {
    // Held through the network call, so callers arriving meanwhile wait and can then reuse the new
    // token instead of starting their own exchange.
    std::lock_guard lock(mu_);
    // A steady clock keeps expiry unaffected by wall-clock changes. It is read before the
    // exchange, so the time spent waiting counts against the token's lifetime.
    auto now = std::chrono::steady_clock::now();
    // Names the credential behind the kept token; after a new sign-in or a change of account the
    // comparison fails and the old token is not reused.
    const std::string identity = adc.type == "service_account" ? adc.client_email : adc.refresh_token;
    if (!token_.empty() && identity_ == identity && now < expires_) return token_;
    outbound::Request r;
    r.method = "POST";
    r.url = token_url;
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
    if (adc.type == "service_account") {
        // The assertion's iat and exp are Unix times checked by another machine, so this needs the
        // system clock, not the steady one above.
        std::int64_t now_s =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        VEXA_ASSIGN_OR_RETURN(std::string assertion, service_account_assertion(adc, token_url, now_s));
        r.body =
            "grant_type=" + percent_encode("urn:ietf:params:oauth:grant-type:jwt-bearer") + "&assertion=" + assertion;
    } else {
        r.body = "grant_type=refresh_token&client_id=" + percent_encode(adc.client_id) +
                 "&client_secret=" + percent_encode(adc.client_secret) +
                 "&refresh_token=" + percent_encode(adc.refresh_token);
    }
    r = with_limits(std::move(r), limits);
    r.max_answer_bytes = 64 * 1024;
    auto answer = outbound::call(r, limits.own_listener);
    if (!answer) return fail(answer.error().kind, "Google token exchange: " + answer.error().message);
    std::vector<std::string> secrets = {adc.client_secret, adc.refresh_token, adc.private_key};
    if (answer->status != 200)
        return fail(ErrorKind::Other, "Google token exchange answered " + std::to_string(answer->status) + ": " +
                                          upstream_error_text(answer->body, secrets));
    Json doc = Json::parse(answer->body, nullptr, false);
    std::string token = doc.is_object() ? member(doc, "access_token") : std::string();
    if (token.empty()) return fail(ErrorKind::Other, "Google token exchange answered without an access token.");
    // Without a whole-number expires_in, 300 seconds are assumed and the token is kept for 240. An
    // answer of 3600 gives 3540; 30 gives 0, so the token is returned now but exchanged again on
    // the next call.
    long long seconds =
        doc.contains("expires_in") && doc["expires_in"].is_number_integer() ? doc["expires_in"].get<long long>() : 300;
    // A minute's margin, so a token is never sent in its last seconds.
    expires_ = now + std::chrono::seconds(std::max(0LL, seconds - 60));
    // The kept state changes only after a successful exchange; the failure returns above leave it
    // as it was.
    token_ = token;
    identity_ = identity;
    return token_;
}

}  // namespace vexa::service::assistant
