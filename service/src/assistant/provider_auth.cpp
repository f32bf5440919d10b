#include "assistant/provider_auth.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

namespace {

Json key_entry(bool configured, const char* missing_name) {
    return {{"mode", "api_key"},
            {"status", configured ? "configured" : "missing_key"},
            {"configured", configured},
            {"missing_config", configured ? Json::array() : Json::array({missing_name})},
            {"diagnostic", configured ? "" : "No vault-backed API key is saved for this provider in this mode."},
            {"key_source", configured ? Json("vexa_vault") : Json(nullptr)}};
}

}  // namespace

Json vertex_entry(AppMode mode, const VertexSetup& vertex) {
    Json project = vertex.project.empty() ? Json(nullptr) : Json(vertex.project);
    Json location = vertex.location.empty() ? Json(nullptr) : Json(vertex.location);
    Json e = {{"mode", "vertex_ai_adc"}, {"key_source", "vertex_adc"},      {"project", project},
              {"location", location},    {"google_cloud_project", project}, {"google_cloud_location", location}};
    if (is_demo_mode(mode)) {
        e["status"] = "live_only";
        e["configured"] = false;
        e["missing_config"] = Json::array();
        e["diagnostic"] =
            "Vertex AI uses this device's Google Cloud credential, which only live mode may use; demo modes never "
            "borrow it.";
        return e;
    }
    e["status"] = vertex.ready() ? "configured" : "missing_config";
    e["configured"] = vertex.ready();
    e["missing_config"] = vertex.missing_config;
    e["diagnostic"] = vertex.diagnostic;
    return e;
}

Json provider_auth_map(AppMode mode, const std::map<std::string, std::string>& keyed, const VertexSetup& vertex,
                       const CustomEndpointState& custom) {
    Json map = Json::object();
    for (const char* p : kKeyedProviders) {
        if (std::string(p) == "google") continue;
        map[p] = key_entry(keyed.count(p) != 0, "api_key");
    }
    Json studio = key_entry(keyed.count("google") != 0, "api_key");
    studio["mode"] = "ai_studio_api_key";
    if (!studio["configured"].get<bool>()) studio["status"] = "api_key_required";
    Json adc = vertex_entry(mode, vertex);
    // A saved Google key is the default route; without one, live mode with a
    // usable device credential goes through Vertex.
    bool vertex_default = !studio["configured"].get<bool>() && !is_demo_mode(mode) && !vertex.adc.path.empty() &&
                          vertex.adc.error.empty();
    Json google = vertex_default ? adc : studio;
    google["routes"] = {{"ai_studio_api_key", studio}, {"vertex_ai_adc", adc}};
    map["google"] = google;
    bool custom_ready = custom.configured && custom.key_present;
    map[kCustomProvider] = {{"mode", "api_key"},
                            {"status", !custom.configured ? "not_configured"
                                       : custom_ready     ? "configured"
                                                          : "missing_key"},
                            {"configured", custom_ready},
                            {"missing_config", !custom.configured ? Json::array({"base_url", "model"})
                                               : custom_ready     ? Json::array()
                                                                  : Json::array({"api_key"})},
                            {"diagnostic", ""},
                            {"key_source", custom.key_present ? Json("vexa_vault") : Json(nullptr)}};
    return map;
}

}  // namespace vexa::service::assistant
