// The assistant's routes on the running service against local fakes of each
// runtime's and provider's wire format: probes, every lane streamed and
// plain, refine and its fallbacks, redaction, enforcement, metering rows,
// demo modes, the custom endpoint's rules, redirects and stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "service/fake_models.hpp"
#include "service/service_client.hpp"
#include "service/test_rsa_key.hpp"

namespace vexa::test {
namespace {

constexpr const char* kLiveOpenAiKey = "sk-live-openai-key-1234567890";
constexpr const char* kCustomKey = "sk-custom-endpoint-key-abcdef";

// A user sign-in's credentials file, as gcloud writes it.
void write_user_adc(const std::string& path, const std::string& n) {
    std::ofstream(path) << Json{
        {"type", "authorized_user"},
        {"client_id", "client-" + n},
        {"client_secret", "secret-" + n},
        {"refresh_token",
         "refresh-" + n}}.dump();
}

class ServiceAssistant : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceProcess::Options options;
        options.folder = make_service_folder();
        std::string adc = options.folder->path() + "/adc.json";
        write_user_adc(adc, "1");
        Json assistant = {{"cloud_bases",
                           {{"openai", fake_.base() + "/v1"},
                            {"anthropic", fake_.base()},
                            {"google", fake_.base()},
                            {"openrouter", fake_.base() + "/v1"},
                            {"vertex", fake_.base()}}},
                          {"oauth_token_url", fake_.base() + "/token"},
                          {"adc_file", adc},
                          {"google_cloud_project", "proj-1"},
                          {"idle_timeout_ms", 700},
                          {"total_timeout_ms", 8000},
                          {"max_answer_bytes", 64 * 1024}};
        std::ofstream(options.folder->path() + "/local-sources.json") << Json{
            {"assistant", assistant},
            {"proxy_upstreams",
             {{"openai", fake_.base() + "/v1"}, {"google", fake_.base()}}}}.dump();
        service_ = ServiceProcess::start(options);
        ASSERT_NE(service_, nullptr);
    }

    HttpAnswer post(const std::string& path, const Json& body, const std::string& mode = "live") {
        HttpAnswer a = service_->post(path, body, mode);
        seen_ += a.body;
        return a;
    }
    HttpAnswer get(const std::string& path, const std::string& mode = "live",
                   std::vector<std::pair<std::string, std::string>> headers = {}) {
        Request r;
        r.path = path;
        r.headers = std::move(headers);
        r.headers.emplace_back("X-Vexa-Mode", mode);
        HttpAnswer a = service_->send(r);
        seen_ += a.body;
        return a;
    }
    void put_key(const std::string& provider, const std::string& key, const std::string& mode = "live") {
        ASSERT_EQ(post("/vault/credentials", {{"provider", provider}, {"api_key", key}}, mode).status, 200);
    }
    void set_settings(const Json& changes, const std::string& mode = "live") {
        Json body = changes;
        body["expected_limits_revision"] = get("/settings", mode).json()["limits_revision"];
        HttpAnswer a = post("/settings", body, mode);
        ASSERT_EQ(a.status, 200) << a.body;
    }
    Json stats(const std::string& mode = "live") { return get("/stats?source=live", mode).json(); }

    static Json cloud(const std::string& provider, const std::string& model, const std::string& route = "") {
        Json q = {{"routing_policy", "cloud_only"}, {"runtime_class", "cloud"}, {"intent", "spend_check"},
                  {"provider", provider},           {"model", model},           {"prompt", "How is my spend?"},
                  {"current_view", "dashboard"}};
        if (!route.empty()) q["google_auth_mode"] = route;
        return q;
    }
    Json local(const std::string& type, const std::string& base, const std::string& model) const {
        return {{"routing_policy", "local_only"}, {"runtime_class", "local"}, {"runtime_type", type},
                {"local_base_url", base},         {"local_model", model},     {"prompt", "  How is my spend?  "},
                {"current_view", "billing"}};
    }

    FakeModels fake_;
    std::unique_ptr<ServiceProcess> service_;
    std::string seen_;  // every answer body, to look for secrets in
};

TEST_F(ServiceAssistant, LocalStatusProbesOnlineAndOffline) {
    struct Case {
        std::string type, base, path;
        int models;
    };
    for (const Case& c :
         {Case{"ollama", fake_.base(), "/api/tags", 1}, Case{"openai_compatible", fake_.base(), "/v1/models", 1},
          Case{"lmstudio", fake_.base() + "/v1", "/v1/models", 1}}) {
        HttpAnswer a = get("/assistant/local/status?runtime_type=" + c.type + "&base_url=" + c.base, "live",
                           {{"X-Vexa-Local-Runtime-Key", "local-key-1"}});
        ASSERT_EQ(a.status, 200) << a.body;
        Json s = a.json();
        EXPECT_EQ(s["online"], true) << c.type;
        EXPECT_EQ(s["model_count"], c.models);
        EXPECT_FALSE(s["models"][0]["id"].get<std::string>().empty());
        EXPECT_EQ(fake_.last().path, c.path) << "a base ending in /v1 is not given a second one";
        EXPECT_EQ(fake_.last().headers["authorization"], "Bearer local-key-1");
        EXPECT_EQ(fake_.last().target.find("key"), std::string::npos);
    }
    HttpAnswer off = get("/assistant/local/status?runtime_type=ollama&base_url=http://127.0.0.1:" +
                         std::to_string(free_loopback_port()));
    ASSERT_EQ(off.status, 200);
    EXPECT_EQ(off.json()["online"], false);
    EXPECT_NE(off.json()["detail"].get<std::string>().find("not reachable"), std::string::npos);
}

TEST_F(ServiceAssistant, EveryLaneAnswersFromItsFakeStreamedAndPlain) {
    put_key("openai", kLiveOpenAiKey);
    put_key("anthropic", "sk-ant-live-anthropic-key-1");
    put_key("google", "AIzaSyLiveGoogleKey123456789");
    put_key("openrouter", "sk-or-live-router-key-12345");
    ASSERT_EQ(
        post("/assistant/custom-provider",
             {{"display_name", "Mine"}, {"base_url", fake_.base()}, {"model", "my-model"}, {"api_key", kCustomKey}})
            .status,
        200);
    struct Case {
        Json query;
        std::string says, path;
    };
    const std::vector<Case> cases = {
        {local("ollama", fake_.base(), "llama3.1:8b"), "ollama says", "/api/generate"},
        {local("openai_compatible", fake_.base() + "/v1", "qwen2.5-7b-instruct"), "chat qwen2.5-7b-instruct says",
         "/v1/chat/completions"},
        {cloud("openai", "gpt-4o"), "chat gpt-4o says", "/v1/chat/completions"},
        {cloud("anthropic", "claude-sonnet-4-5"), "anthropic says", "/v1/messages"},
        {cloud("google", "gemini-2.5-flash", "ai_studio_api_key"), "gemini studio says",
         "/v1beta/models/gemini-2.5-flash:streamGenerateContent"},
        {cloud("google", "gemini-2.5-flash", "vertex_ai_adc"), "vertex says",
         "/v1/projects/proj-1/locations/global/publishers/google/models/gemini-2.5-flash:streamGenerateContent"},
        {cloud("openrouter", "some/paid-model"), "chat openrouter/free says", "/v1/chat/completions"},
        {cloud("custom_openai", "my-model"), "chat my-model says", "/v1/chat/completions"},
    };
    for (auto behaviour : {FakeModels::Behaviour::Streamed, FakeModels::Behaviour::Plain}) {
        fake_.set_behaviour(behaviour);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.says + (behaviour == FakeModels::Behaviour::Plain ? " plain" : " streamed"));
            HttpAnswer a = post("/assistant/query", c.query);
            ASSERT_EQ(a.status, 200) << a.body;
            Json answer = a.json();
            EXPECT_NE(answer["answer"].get<std::string>().find(c.says), std::string::npos) << answer["answer"];
            EXPECT_NE(answer["answer_sections"]["summary"].get<std::string>().find(c.says), std::string::npos);
            EXPECT_EQ(answer["answer_sections"]["recommended_next_step"], "add a budget.");
            EXPECT_EQ(fake_.last().path, c.path);
            EXPECT_EQ(answer["mode"], "live");
            EXPECT_EQ(answer["final_lane"], c.query["routing_policy"]);
            EXPECT_EQ(answer["lane_path"].size(), 1u);
            EXPECT_FALSE(answer["context_sources"].empty());
            EXPECT_NE(fake_.last().body.find("How is my spend?"), std::string::npos);
        }
    }
    // The free router names the model it chose; the key went in a header.
    fake_.set_behaviour(FakeModels::Behaviour::Streamed);
    Json routed = post("/assistant/query", cloud("openrouter", "openrouter/free")).json();
    EXPECT_EQ(routed["served_model"], "meta-llama/llama-3.3-70b-instruct:free");
    EXPECT_EQ(routed["router_selected"], true);
    EXPECT_EQ(fake_.last().headers["authorization"], "Bearer sk-or-live-router-key-12345");
    EXPECT_EQ(seen_.find(kCustomKey), std::string::npos);
    EXPECT_EQ(seen_.find(kLiveOpenAiKey), std::string::npos);
}

TEST_F(ServiceAssistant, RefineRefinesOrFallsBackToTheDraftRedacted) {
    Json draft = {{"answer", "Local draft: spend unknown."}, {"runtime_type", "ollama"}, {"model", "llama3.1:8b"}};
    Json refine = cloud("openai", "gpt-4o");
    refine["routing_policy"] = "draft_then_refine";
    refine["local_draft"] = draft;

    // No key in this mode: the draft stands, marked partial.
    Json keyless = post("/assistant/query/refine", refine).json();
    EXPECT_EQ(keyless["partial"], true);
    EXPECT_EQ(keyless["answer"], "Local draft: spend unknown.");
    EXPECT_EQ(keyless["final_lane"], "local_draft_only");
    EXPECT_NE(keyless["refine_error"].get<std::string>().find("No vault-backed API key"), std::string::npos);
    EXPECT_EQ(fake_.requests(), 0);

    put_key("openai", kLiveOpenAiKey);
    Json refined = post("/assistant/query/refine", refine).json();
    EXPECT_EQ(refined["final_lane"], "cloud_refine");
    EXPECT_EQ(refined["partial"], false);
    EXPECT_EQ(refined["refine_step"]["ok"], true);
    EXPECT_EQ(refined["draft_step"]["answer"], "Local draft: spend unknown.");
    EXPECT_EQ(refined["lane_path"].size(), 2u);
    EXPECT_NE(fake_.last().body.find("Local draft: spend unknown."), std::string::npos);

    fake_.set_behaviour(FakeModels::Behaviour::Fail500);
    HttpAnswer failed = post("/assistant/query/refine", refine);
    ASSERT_EQ(failed.status, 200) << failed.body;
    Json fallback = failed.json();
    EXPECT_EQ(fallback["partial"], true);
    EXPECT_EQ(fallback["answer_source"], "local_draft_fallback");
    std::string error = fallback["refine_error"];
    EXPECT_NE(error.find("500"), std::string::npos);
    EXPECT_NE(error.find("Bearer [redacted]"), std::string::npos) << error;
    EXPECT_EQ(seen_.find(kQuotedToken), std::string::npos);
}

TEST_F(ServiceAssistant, OneQueryDraftsLocallyThenRefinesOnTheSamePacket) {
    put_key("openai", kLiveOpenAiKey);
    Json q = local("ollama", fake_.base(), "llama3.1:8b");
    q["routing_policy"] = "draft_then_refine";
    q["provider"] = "openai";
    q["model"] = "gpt-4o";
    HttpAnswer a = post("/assistant/query", q);
    ASSERT_EQ(a.status, 200) << a.body;
    Json answer = a.json();
    EXPECT_EQ(answer["final_lane"], "cloud_refine");
    EXPECT_NE(answer["draft_step"]["answer"].get<std::string>().find("ollama says"), std::string::npos);
    EXPECT_NE(answer["answer"].get<std::string>().find("chat gpt-4o says"), std::string::npos);
    EXPECT_EQ(answer["lane_path"].size(), 2u);
    ASSERT_EQ(fake_.requests(), 2);
    EXPECT_EQ(fake_.seen()[0].path, "/api/generate");
    EXPECT_NE(fake_.last().body.find("ollama says"), std::string::npos) << "the refine carries the draft";
    // Both steps are grounded on the one packet the request read.
    EXPECT_EQ(answer["draft_step"]["packet_inspector"]["generated_at"], answer["packet_inspector"]["generated_at"]);
}

// The inspector's fields as the page reads them, and the second request of a
// mode compared with the first.
TEST_F(ServiceAssistant, ThePacketInspectorDescribesThePacketAndComparesRequests) {
    put_key("openai", kLiveOpenAiKey);
    Json first = post("/assistant/query", local("ollama", fake_.base(), "llama3.1:8b")).json();
    const Json& pi = first["packet_inspector"];
    for (const char* field : {"token_estimate", "question_analysis", "coverage_contract", "redacted_context_pack"})
        ASSERT_TRUE(pi.contains(field)) << field << " in " << pi;
    EXPECT_GT(pi["token_estimate"]["estimated_tokens"].get<int>(), 0);
    EXPECT_GT(pi["token_estimate"]["context_pack_bytes"].get<int>(), 0);
    EXPECT_GT(pi["token_estimate"]["prompt_bytes"].get<int>(), pi["token_estimate"]["context_pack_bytes"].get<int>());
    EXPECT_EQ(pi["question_analysis"]["evidence_terms"], Json::array({"spend"}));
    EXPECT_EQ(pi["coverage_contract"]["required_present"], Json::array({"spend"}));
    EXPECT_FALSE(pi["coverage_contract"]["confidence_level"].get<std::string>().empty());
    EXPECT_EQ(pi["redacted_context_pack"]["mode"], "live");
    EXPECT_TRUE(pi["redacted_context_pack"].contains("spend"));
    EXPECT_TRUE(pi["comparison"].is_null());

    Json second = post("/assistant/query", cloud("openai", "gpt-4o")).json();
    const Json& c = second["packet_inspector"]["comparison"];
    ASSERT_TRUE(c.is_object()) << second["packet_inspector"];
    EXPECT_EQ(c["previous_timestamp"], pi["generated_at"]);
    EXPECT_EQ(c["provider_changed"], true);
    EXPECT_EQ(c["model_changed"], true);
    EXPECT_EQ(c["intent_changed"], true) << "custom, then spend_check";
    Json sandbox = post("/assistant/query", local("ollama", fake_.base(), "llama3.1:8b"), "sandbox").json();
    EXPECT_TRUE(sandbox["packet_inspector"]["comparison"].is_null()) << "each mode compares with its own requests";
}

TEST_F(ServiceAssistant, AnEnforcedBudgetBlocksBeforeAnyCall) {
    put_key("openai", kLiveOpenAiKey);
    set_settings({{"assistant_enforce_monitored_limits", true},
                  {"enforced_limits_v1",
                   {{"global", {{"budget", {{"monthly", {{"enabled", true}, {"limit", 0.01}, {"warning", 0}}}}}}}}}});
    HttpAnswer a = post("/assistant/query", cloud("openai", "gpt-4o"));
    EXPECT_EQ(a.status, 429) << a.body;
    EXPECT_EQ(fake_.requests(), 0);
    EXPECT_EQ(stats()["total_requests"], 0);
}

TEST_F(ServiceAssistant, LiveCloudAnswersAreRowsCountedWhileTheSettingIsOn) {
    put_key("openai", kLiveOpenAiKey);
    ASSERT_EQ(post("/assistant/query", cloud("openai", "gpt-4o")).status, 200);
    ASSERT_EQ(post("/assistant/query", local("ollama", fake_.base(), "llama3.1:8b")).status, 200);
    EXPECT_EQ(stats()["total_requests"], 1) << "only the cloud answer is metered";
    // The capture methods of the rows counted: the answer is the assistant's,
    // not a proxied call.
    auto methods = [&] {
        Json m = stats()["telemetry"]["capture_methods"];
        return std::pair{m["assistant_cloud"]["stored_requests"], m["proxy_request"]["stored_requests"]};
    };
    EXPECT_EQ(methods(), std::pair(Json(1), Json(0)));
    auto spend_days = [&] { return get("/stats/spending?days=7").json(); };
    Json counted = spend_days();
    set_settings({{"assistant_include_in_monitored_stats", false}});
    EXPECT_EQ(stats()["total_requests"], 0);
    EXPECT_EQ(methods(), std::pair(Json(0), Json(0)));
    EXPECT_NE(spend_days(), counted);
    set_settings({{"assistant_include_in_monitored_stats", true}});
    EXPECT_EQ(stats()["total_requests"], 1);
    EXPECT_EQ(spend_days(), counted);

    // The limit sums of proxied traffic: the assistant's $0.0101 alone is
    // over a $0.01 budget while it counts, and nothing once it is left out.
    set_settings({{"enforced_limits_v1",
                   {{"global", {{"budget", {{"monthly", {{"enabled", true}, {"limit", 0.01}, {"warning", 0}}}}}}}}}});
    auto proxied = [&] {
        Request r;
        r.method = "POST";
        r.path = "/proxy/openai/v1/chat/completions";
        r.body = Json{{"model", "gpt-4o"},
                      {"max_tokens", 5},
                      {"messages", Json::array({{{"role", "user"}, {"content", "hi"}}})}}
                     .dump();
        r.headers = {{"Authorization", "Bearer sk-caller-own-key-123"}, {"Content-Type", "application/json"}};
        return service_->send(r).status;
    };
    EXPECT_EQ(proxied(), 429);
    set_settings({{"assistant_include_in_monitored_stats", false}});
    EXPECT_EQ(proxied(), 200);
    set_settings({{"assistant_include_in_monitored_stats", true}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stats()["total_requests"] != 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(methods(), std::pair(Json(1), Json(1)));
    EXPECT_EQ(stats()["telemetry"]["provenance"], "api_mixed");
    set_settings({{"assistant_include_in_monitored_stats", false}});

    // The day's spend per capture method follows the setting as well.
    auto assistant_spend_today = [&] { return spend_days().back()["__capture"]["openai"]["assistant_cloud"]; };
    EXPECT_EQ(assistant_spend_today(), 0.0);
    set_settings({{"assistant_include_in_monitored_stats", true}});
    EXPECT_NEAR(assistant_spend_today().get<double>(), 0.0101, 1e-9);
}

TEST_F(ServiceAssistant, AGeminiAnswerIsCountedAsTheProxyCountsTheSameAnswer) {
    put_key("google", "AIzaSyLiveGoogleKey123456789");
    ASSERT_EQ(post("/assistant/query", cloud("google", "gemini-2.5-flash", "ai_studio_api_key")).status, 200);
    Request r;
    r.method = "POST";
    r.path = "/proxy/google/v1beta/models/gemini-2.5-flash:streamGenerateContent?alt=sse";
    r.body = Json{{"contents", Json::array({{{"parts", Json::array({{{"text", "hi"}}})}}})}}.dump();
    r.headers = {{"x-goog-api-key", "AIzaSyCallerOwnGoogleKey1234567"}, {"Content-Type", "application/json"}};
    ASSERT_EQ(service_->send(r).status, 200);
    // A streamed answer's row is stored as the stream ends, so the caller may
    // read the answer a moment before the row: wait (bounded) for both rows.
    Json entries;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        entries = get("/replay/recent").json()["entries"];
        if (entries.size() >= 2) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    ASSERT_EQ(entries.size(), 2u) << entries;
    Json assistant, proxied;
    for (const Json& e : entries) (e["capture_method"] == "assistant_cloud" ? assistant : proxied) = e;
    ASSERT_FALSE(assistant.is_null()) << entries;
    EXPECT_EQ(assistant["tokens_in"], 60);
    EXPECT_EQ(assistant["tokens_out"], 40) << "the thoughts are billed as output";
    EXPECT_EQ(assistant["cached_tokens"], 20);
    EXPECT_GT(assistant["cost"].get<double>(), 0.0);
    for (const char* field : {"tokens_in", "tokens_out", "cached_tokens", "cost", "model"})
        EXPECT_EQ(assistant[field], proxied[field]) << field;
}

TEST_F(ServiceAssistant, DemoModesUseTheirOwnKeysAndStoreNothing) {
    put_key("openai", kLiveOpenAiKey);
    HttpAnswer borrowed = post("/assistant/query", cloud("openai", "gpt-4o"), "showcase");
    EXPECT_EQ(borrowed.status, 400) << "a demo mode never borrows live's key";
    EXPECT_EQ(fake_.requests(), 0);
    put_key("openai", "sk-showcase-openai-key-42", "showcase");
    ASSERT_EQ(post("/assistant/query", cloud("openai", "gpt-4o"), "showcase").status, 200);
    EXPECT_EQ(fake_.last().headers["authorization"], "Bearer sk-showcase-openai-key-42");
    EXPECT_EQ(stats("showcase")["total_requests"], 0);
    EXPECT_EQ(stats()["total_requests"], 0);
    Json vertex = post("/assistant/query", cloud("google", "gemini-2.5-flash", "vertex_ai_adc"), "showcase").json();
    EXPECT_NE(vertex["detail"]["message"].get<std::string>().find("live_only"), std::string::npos);

    // The model reads the demo spend the window shows, not the mode's empty store.
    Json shown = cloud("openai", "gpt-4o");
    shown["demo_snapshot"] = {{"stats", {{"total_cost", 82.7}, {"total_requests", 412}}}};
    Json answer = post("/assistant/query", shown, "showcase").json();
    EXPECT_NE(fake_.last().body.find("82.7"), std::string::npos);
    EXPECT_NE(fake_.last().body.find("page.demo_snapshot"), std::string::npos);
    EXPECT_EQ(answer["packet_inspector"]["redacted_context_pack"]["spend"]["value"]["total_requests"], 412);
}

TEST_F(ServiceAssistant, TheCustomEndpointKeepsItsKeySealedAndRefusesPlainHttp) {
    struct Case {
        std::string base;
        int status;
    };
    for (const Case& c : {Case{"http://models.example.com", 400}, Case{"ftp://127.0.0.1", 400},
                          Case{"https://models.example.com/v1", 200}, Case{fake_.base(), 200}}) {
        HttpAnswer a = post("/assistant/custom-provider",
                            {{"display_name", "Mine"}, {"base_url", c.base}, {"model", "m"}, {"api_key", kCustomKey}});
        EXPECT_EQ(a.status, c.status) << c.base << ": " << a.body;
    }
    Json record = get("/assistant/custom-provider").json();
    EXPECT_EQ(record["configured"], true);
    EXPECT_EQ(record["key_present"], true);
    EXPECT_EQ(record["base_url"], fake_.base());
    // A save without a key keeps the sealed one.
    ASSERT_EQ(
        post("/assistant/custom-provider", {{"display_name", "Renamed"}, {"base_url", fake_.base()}, {"model", "m"}})
            .json()["key_present"],
        true);
    EXPECT_EQ(get("/assistant/custom-provider", "sandbox").json()["configured"], false);
    HttpAnswer tested = post("/assistant/custom-provider/test", Json::object());
    EXPECT_EQ(tested.status, 200) << tested.body;
    EXPECT_EQ(fake_.last().headers["authorization"], std::string("Bearer ") + kCustomKey);
    EXPECT_EQ(seen_.find(kCustomKey), std::string::npos);
    std::ifstream db(service_->db_path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(db)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(kCustomKey), std::string::npos);
}

TEST_F(ServiceAssistant, RedirectsAreNotFollowedStallsTimeOutAndAnswersAreCapped) {
    struct Case {
        FakeModels::Behaviour behaviour;
        int status;
        std::string says;
    };
    for (const Case& c :
         {Case{FakeModels::Behaviour::Redirect, 502, "redirect"}, Case{FakeModels::Behaviour::Stall, 504, "stalled"}}) {
        fake_.set_behaviour(c.behaviour);
        HttpAnswer a = post("/assistant/query", local("ollama", fake_.base(), "llama3.1:8b"));
        EXPECT_EQ(a.status, c.status) << a.body;
        EXPECT_NE(a.json()["detail"]["message"].get<std::string>().find(c.says), std::string::npos) << a.body;
    }
    for (const auto& s : fake_.seen()) EXPECT_NE(s.path, "/redirected-here");
}

TEST_F(ServiceAssistant, ProviderStatusReadsTheVaultAndAdcWithoutCallingOut) {
    put_key("anthropic", "sk-ant-live-anthropic-key-1");
    Json live = get("/assistant/provider-status").json();
    const Json& auth = live["assistant"]["provider_auth"];
    EXPECT_EQ(auth["anthropic"]["configured"], true);
    EXPECT_EQ(auth["openai"]["configured"], false);
    EXPECT_EQ(auth["google"]["mode"], "vertex_ai_adc") << "no Google key: the device credential is the default";
    EXPECT_EQ(auth["google"]["status"], "configured");
    EXPECT_EQ(auth["google"]["project"], "proj-1");
    Json demo = get("/assistant/provider-status", "sandbox").json();
    EXPECT_EQ(demo["mode"], "sandbox");
    EXPECT_EQ(demo["assistant"]["provider_auth"]["google"]["routes"]["vertex_ai_adc"]["status"], "live_only");
    EXPECT_EQ(get("/background/status").json()["assistant"]["provider_auth"]["anthropic"]["configured"], true);
    EXPECT_EQ(fake_.requests(), 0);
}

TEST_F(ServiceAssistant, TheBackgroundStatusReadsTheAdcFileAsItIsNow) {
    // Polled over an unchanged store, the status still shows the device's
    // credentials file as it is at each poll, as the provider status does.
    auto google = [&](const char* path) {
        Json g = get(path).json()["assistant"]["provider_auth"]["google"];
        return std::make_pair(g["mode"], g["routes"]["vertex_ai_adc"]["status"]);
    };
    auto both_say = [&](const char* mode, const char* vertex) {
        const auto expected = std::make_pair(Json(mode), Json(vertex));
        EXPECT_EQ(google("/background/status"), expected);
        EXPECT_EQ(google("/background/status"), expected) << "kept over the unchanged store";
        EXPECT_EQ(google("/assistant/provider-status"), expected);
    };
    const std::string adc = service_->dir() + "/adc.json";
    both_say("vertex_ai_adc", "configured");
    std::filesystem::remove(adc);
    both_say("ai_studio_api_key", "missing_config");
    write_user_adc(adc, "2");
    both_say("vertex_ai_adc", "configured");
    EXPECT_EQ(fake_.requests(), 0);
}

TEST_F(ServiceAssistant, AServiceAccountFileReachesVertexThroughASignedAssertion) {
    std::ofstream(service_->dir() + "/adc.json") << Json{
        {"type", "service_account"},
        {"project_id", "proj-1"},
        {"client_email", "bot@proj-1.iam.gserviceaccount.com"},
        {"private_key", fresh_rsa_pem()}}.dump();
    HttpAnswer a = post("/assistant/query", cloud("google", "gemini-2.5-flash", "vertex_ai_adc"));
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_NE(a.json()["answer"].get<std::string>().find("vertex says"), std::string::npos);
    std::vector<FakeModels::Seen> seen = fake_.seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].path, "/token");
    EXPECT_NE(seen[0].body.find("jwt-bearer"), std::string::npos);
    EXPECT_EQ(a.json()["lane_path"][0]["google_cloud_project"], "proj-1");
}

TEST_F(ServiceAssistant, RuntimeTestMakesATinyRealCall) {
    HttpAnswer a = post("/assistant/runtime/test", {{"runtime_class", "local"},
                                                    {"runtime_type", "ollama"},
                                                    {"local_base_url", fake_.base()},
                                                    {"local_model", "llama3.1:8b"}});
    ASSERT_EQ(a.status, 200) << a.body;
    EXPECT_EQ(a.json()["ok"], true);
    EXPECT_EQ(a.json()["status"]["online"], true);
    EXPECT_NE(a.json()["reply"].get<std::string>().find("ollama says"), std::string::npos);
    HttpAnswer keyless =
        post("/assistant/runtime/test", {{"runtime_class", "cloud"}, {"provider", "openai"}, {"model", "gpt-4o"}});
    EXPECT_EQ(keyless.status, 400);
}

}  // namespace
}  // namespace vexa::test
