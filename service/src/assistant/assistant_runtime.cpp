/*
 * Answers an assistant question by grounding it in the service's own records and sending it to a
 * local runtime, a cloud provider, or the two in turn. A request is reduced to a lane, a packet is
 * read from the store, a prompt is built from it, and run_local() or run_cloud() returns a Lane
 * that holds either the model's reply or a status with an error text. Live cloud calls also pass
 * the enforced limits beforehand and are stored and announced afterwards. The last good answer per
 * mode is kept in history_, and it must be read before remember() replaces it, because new answers
 * are compared with it. The remaining methods test a runtime and show or save provider access.
 */
#include "assistant/assistant_runtime.hpp"

#include "assistant/custom_endpoint.hpp"
#include "assistant/grounding.hpp"
#include "assistant/local_runtime.hpp"
#include "assistant/provider_auth.hpp"
#include "assistant/redaction.hpp"
#include "metering/metering_runtime.hpp"
#include "metering/request_estimate.hpp"
#include "pricing/price_table.hpp"
#include "proxy/proxy_input.hpp"
#include "settings/settings_service.hpp"
#include "stats/assistant_rows.hpp"
#include "stats/stats_views.hpp"
#include "support/ascii.hpp"
#include "vault/credential_check.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service::assistant {

using Json = nlohmann::json;

// The record of one attempt at one model. The run methods fill it step by step, so a refusal
// half-way still carries the route and model known by then, and the replies are built from it
// afterwards.
struct AssistantRuntime::Lane {
    bool ok = false;
    // Means something only while ok is false; an answered lane still holds this 502. refine_on()
    // relies on that default not being 429.
    int fail_status = 502;
    // Seconds, set when a limit blocks the call; 0 when no wait is known.
    int retry_after = 0;
    std::string error;  // redacted, fit to answer
    ModelReply reply;
    std::string role;           // local_answer, cloud_answer, local_draft, cloud_refine
    std::string runtime_class;  // local, cloud
    std::string runtime_type;   // ollama, openai_compatible; "cloud" for a cloud lane
    // base_url stays empty for cloud lanes, except for the custom endpoint.
    std::string provider, model, runtime_path, base_url;
    std::string auth_mode, auth_label;
    bool router_selected = false;
    std::string project, location;  // the Vertex lane's

    // Identifies the route for a failed call. The key is not part of a Lane, so it cannot end up
    // here.
    Json diagnostics() const {
        return {{"runtime_path", runtime_path},
                {"provider", provider.empty() ? Json(nullptr) : Json(provider)},
                {"selected_model", model},
                {"runtime_model", model},
                {"provider_auth_mode", auth_mode},
                {"google_cloud_project", project.empty() ? Json(nullptr) : Json(project)},
                {"google_cloud_location", location.empty() ? Json(nullptr) : Json(location)}};
    }
    // One entry of an answer's lane_path. runtime_model prefers the name the runtime reported over
    // the one asked for, as a router may serve another model.
    Json hop() const {
        return {{"role", role},
                {"ok", ok},
                {"runtime_type", runtime_type},
                {"provider", provider.empty() ? Json(nullptr) : Json(provider)},
                {"runtime_path", runtime_path},
                {"model", model},
                {"runtime_model", reply.answer.served_model.empty() ? Json(model) : Json(reply.answer.served_model)},
                {"google_cloud_project", project.empty() ? Json(nullptr) : Json(project)},
                {"google_cloud_location", location.empty() ? Json(nullptr) : Json(location)},
                {"latency_ms", reply.latency_ms}};
    }
    // Turns a refused lane into an HTTP-style reply; it is meant for lanes whose ok is false, as
    // status and error have no meaning otherwise.
    Reply failure() const {
        Reply r = reply_error(fail_status, {{"message", error}, {"runtime_diagnostics", diagnostics()}});
        r.retry_after_seconds = retry_after;
        return r;
    }
};

namespace {

using Lane = AssistantRuntime::Lane;

constexpr int kProbeMs = 3000;
constexpr int kMaxAnswerTokens = 1024;
constexpr int kTestTokens = 16;

// Reads a trimmed text field and gives an empty text when the body is no object, the key is absent
// or the value is not a string. Callers can therefore test for empty alone and need not check the
// body's shape first.
std::string text_of(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return std::string(trim_ascii_whitespace(body[key].get<std::string>()));
}

// The lane value: one of the three, else by the runtime class.
std::string lane_of(const Json& body) {
    // Case and dashes are evened out, so "Draft-Then-Refine" is taken as "draft_then_refine".
    std::string lane = ascii_lowercase(text_of(body, "routing_policy"));
    for (char& c : lane)
        if (c == '-') c = '_';
    if (lane == "cloud_only" || lane == "local_only" || lane == "draft_then_refine") return lane;
    return ascii_lowercase(text_of(body, "runtime_class")) == "local" ? "local_only" : "cloud_only";
}

const char* lane_label(const std::string& lane) {
    if (lane == "local_only") return "Local Only";
    if (lane == "draft_then_refine") return "Local Draft -> Cloud Refine";
    return "Cloud Only";
}

// True for the free router itself and for names with a vendor part and the ":free" ending:
// "vendor/small:free" passes, "small:free" does not. run_cloud() uses it both to choose the model
// and to set the cost to zero.
bool is_free_router_model(std::string_view model) {
    std::string m = ascii_lowercase(trim_ascii_whitespace(model));
    return m == "openrouter/free" || (m.find('/') != std::string::npos && m.ends_with(":free"));
}

// A count the provider did not report stays null instead of 0, so unknown usage is not mistaken
// for none.
Json usage_of(const StreamedText& a) {
    const TokenUsage& t = a.usage;
    Json u = {{"input_tokens", t.input ? Json(*t.input) : Json(nullptr)},
              {"output_tokens", t.output ? Json(*t.output) : Json(nullptr)},
              {"total_tokens", nullptr}};
    // With 900 in and 100 out the total is 1000; with either one unknown it stays null.
    if (t.input && t.output) u["total_tokens"] = *t.input + *t.output;
    return u;
}

// Takes the lane by value and hands it back as failed, so a run method can refuse in one return
// statement while keeping the fields filled so far.
Lane refused(Lane lane, int status, std::string message) {
    lane.ok = false;
    lane.fail_status = status;
    lane.error = std::move(message);
    return lane;
}

// Says outright when the runtime named no model, so a reader need not take the requested model for
// the one that ran.
Json served_fields(const Lane& lane) {
    const std::string& served = lane.reply.answer.served_model;
    return {{"served_model", served.empty() ? Json(nullptr) : Json(served)},
            {"served_model_status", served.empty() ? "unreported" : "reported"}};
}

// The step record of a lane, as the two-step answers carry it.
Json step_of(const Lane& lane, bool skipped = false) {
    Json step = {{"role", lane.role},
                 {"ok", lane.ok},
                 {"skipped", skipped},
                 {"runtime_class", lane.runtime_class},
                 {"runtime_type", lane.runtime_type},
                 {"provider", lane.provider.empty() ? Json(nullptr) : Json(lane.provider)},
                 {"model", lane.model},
                 {"runtime_model",
                  lane.reply.answer.served_model.empty() ? Json(lane.model) : Json(lane.reply.answer.served_model)},
                 {"base_url", lane.base_url.empty() ? Json(nullptr) : Json(lane.base_url)},
                 {"latency_ms", lane.reply.latency_ms},
                 {"error", lane.ok ? Json(nullptr) : Json(lane.error)}};
    step.update(served_fields(lane));
    // A failed step has no answer keys at all; its error field speaks for it.
    if (lane.ok) {
        step["answer"] = std::string(trim_ascii_whitespace(lane.reply.answer.text));
        step["answer_sections"] = answer_sections(lane.reply.answer.text);
        step["raw_answer"] = lane.reply.answer.text;
    }
    return step;
}

// Null for a cloud lane, which lets answer_of() set the field without asking which kind of lane it
// has.
Json local_diagnostics(const Lane& lane) {
    if (lane.runtime_class != "local") return nullptr;
    Json d = {{"runtime_type", lane.runtime_type},
              {"base_url", lane.base_url},
              {"model", lane.model},
              {"latency_ms", lane.reply.latency_ms}};
    // These updates merge the served-model and token fields into the same flat object.
    d.update(served_fields(lane));
    d.update(usage_of(lane.reply.answer));
    return d;
}

// The question's intent word, or "custom" when the body gives none.
std::string intent_of(const Json& body) {
    std::string intent = text_of(body, "intent");
    return intent.empty() ? "custom" : intent;
}

// The inspector's view of a request that a lane answered.
PacketFacts facts_of(const Json& body, std::size_t prompt_bytes, const Lane& lane) {
    return {text_of(body, "prompt"), intent_of(body), prompt_bytes, lane.reply.latency_ms, lane.provider, lane.model};
}

// The answer record of a lane that answered.
Json answer_of(const Lane& lane, AppMode mode, const Json& body, const Json& packet, std::size_t prompt_bytes,
               const Json& previous, const std::string& lane_value, const std::string& final_lane) {
    // lane_value is the policy that was asked for and final_lane the step that produced the text.
    // They are equal for one-step answers and differ after a refine, where they are
    // "draft_then_refine" and "cloud_refine".
    const StreamedText& a = lane.reply.answer;
    Json answer = {{"answer", std::string(trim_ascii_whitespace(a.text))},
                   {"answer_sections", answer_sections(a.text)},
                   {"raw_answer", a.text},
                   {"usage", usage_of(a)},
                   {"intent", intent_of(body)},
                   {"mode", std::string(app_mode_word(mode))},
                   {"routing_policy", lane_value},
                   {"routing_policy_label", lane_label(lane_value)},
                   {"final_lane", final_lane},
                   {"partial", false},
                   {"runtime_class", lane.runtime_class},
                   {"runtime_type", lane.runtime_type},
                   {"provider", lane.provider.empty() ? Json(nullptr) : Json(lane.provider)},
                   {"model", lane.model},
                   {"router_selected", lane.router_selected},
                   {"local_base_url", lane.runtime_class == "local" ? Json(lane.base_url) : Json(nullptr)},
                   {"local_model_diagnostics", local_diagnostics(lane)},
                   {"provider_auth_mode", lane.auth_mode},
                   {"provider_auth_label", lane.auth_label},
                   {"lane_path", Json::array({lane.hop()})}};
    answer.update(served_fields(lane));
    // Compares this request's packet with the one before it, so previous must have been read
    // before this answer is remembered.
    answer.update(grounding_fields(packet, facts_of(body, prompt_bytes, lane), previous));
    return answer;
}

}  // namespace

// Built anew at each call from the current sources. The service's own bind address travels along,
// so outbound calls can be checked against it.
CallLimits AssistantRuntime::limits() const {
    const AssistantSources& s = rt_.sources.assistant;
    return CallLimits{std::chrono::milliseconds(s.connect_timeout_ms), std::chrono::milliseconds(s.idle_timeout_ms),
                      std::chrono::milliseconds(s.total_timeout_ms), s.max_answer_bytes,
                      outbound::OwnListener{rt_.ctx.config.bind_host, rt_.ctx.config.bind_port}};
}

VertexSetup AssistantRuntime::vertex_setup() const { return read_vertex_setup(rt_.sources.assistant, env_); }

// Probes a runtime without asking it to generate anything. An empty base_url means the default
// address for that runtime type.
Json AssistantRuntime::local_status(const std::string& runtime_type, const std::string& base_url,
                                    const std::string& key) {
    RuntimeType type = runtime_type_from(runtime_type);
    std::string base = base_url.empty() ? default_local_base(type) : base_url;
    CallLimits probe = limits();
    // A status check should give up sooner than an answer may: connect, idle and total time are
    // each held to 3 seconds. The own-listener part of the limits is kept.
    probe.connect = probe.idle = probe.total = std::chrono::milliseconds(kProbeMs);
    // 1 MiB, in place of the limit configured for answers.
    probe.max_answer_bytes = 1024 * 1024;
    return probe_local_runtime(type, base, key, probe);
}

// Runs one prompt on the runtime the body describes. Unlike run_cloud() it asks no admission,
// stores no request row and publishes nothing, so it needs no mode.
Lane AssistantRuntime::run_local(const Json& body, const Prompt& prompt, const char* role) {
    Lane lane;
    lane.role = role;
    lane.runtime_class = "local";
    RuntimeType type = runtime_type_from(text_of(body, "runtime_type"));
    lane.runtime_type = runtime_type_word(type);
    lane.runtime_path = type == RuntimeType::Ollama ? "ollama_generate" : "openai_compatible_chat";
    lane.base_url = text_of(body, "local_base_url");
    if (lane.base_url.empty()) lane.base_url = default_local_base(type);
    lane.model = text_of(body, "local_model");
    lane.auth_mode = "local_runtime";
    lane.auth_label = "Local runtime";
    // The address is checked before the model and before a call is built, so a bad endpoint is the
    // first thing the user hears about.
    if (!is_valid_runtime_base(lane.base_url))
        return refused(lane, 400, "The local runtime endpoint is not an http or https URL.");
    // Refused so that the service does not send a model request to its own port and end up calling
    // itself.
    if (outbound::url_names_own_listener(lane.base_url, limits().own_listener))
        return refused(lane, 400, outbound::kOwnListener);
    if (lane.model.empty()) return refused(lane, 400, "Choose a local model first.");
    // Read directly and not through text_of(), so the key is sent without trimming. It stays out
    // of the lane.
    std::string key = body.is_object() && body.contains("local_api_key") && body["local_api_key"].is_string()
                          ? body["local_api_key"].get<std::string>()
                          : std::string();
    ModelCall call = local_generate(type, lane.base_url, lane.model, key, prompt);
    CallError error;
    auto reply = run_model_call(call, limits(), runtime_type_label(type), error);
    if (!reply) {
        // The time spent is kept on failure too, so a step record shows how long the failed call
        // took.
        lane.reply.latency_ms = error.latency_ms;
        // 504 tells a caller that waiting ran out; other failures of the call become 502.
        return refused(lane, error.kind == CallFailure::TimedOut ? 504 : 502, error.message);
    }
    lane.reply = std::move(*reply);
    lane.ok = true;
    return lane;
}

// Works in a fixed order: choose the provider and build the call, ask the limits, make the call,
// then store and announce it. A refusal before the call costs no provider request, and a later
// step relies on what the earlier ones put into the lane.
Lane AssistantRuntime::run_cloud(AppMode mode, const Json& body, const Prompt& prompt, const char* role) {
    Lane lane;
    lane.role = role;
    lane.runtime_class = "cloud";
    lane.runtime_type = "cloud";
    lane.provider = ascii_lowercase(text_of(body, "provider"));
    lane.model = text_of(body, "model");
    lane.auth_mode = "api_key";
    lane.auth_label = "Provider API key";
    const AssistantSources& sources = rt_.sources.assistant;
    const std::string mode_word(app_mode_word(mode));
    // Gives an empty text when no base is configured for the provider; the Vertex branch tests for
    // that and works out its own.
    auto base_of = [&](const char* provider) {
        auto it = sources.cloud_bases.find(provider);
        return it == sources.cloud_bases.end() ? std::string() : it->second;
    };

    if (lane.provider.empty()) return refused(lane, 400, "Choose a cloud provider first.");
    // Comes before the empty-model test, so this provider needs no model in the body. A model that
    // is not free is replaced, not refused: "vendor/large" becomes "openrouter/free", while
    // "vendor/small:free" is kept.
    if (lane.provider == "openrouter" && !is_free_router_model(lane.model)) lane.model = "openrouter/free";
    if (lane.model.empty()) return refused(lane, 400, "Choose a cloud model first.");

    // There are two levels to test: the outer result fails when the store cannot be read, and the
    // inner optional is empty when the mode has no usable key. Callers answer 503 to the first and
    // 400 to the second.
    auto vault_key = [&](const std::string& provider) -> Result<std::optional<std::string>> {
        return rt_.ctx.db.read(
            [&](Tx& tx) { return usable_secret(tx, rt_.ctx.secrets, mode, provider, AuthType::ApiKey); });
    };
    auto no_key = [&]() {
        return refused(lane, 400,
                       "No vault-backed API key for " + lane.provider + " in " + mode_word +
                           " mode. Add cloud provider access in the API Vault.");
    };

    ModelCall call;
    // The name handed to run_model_call for this endpoint; the Vertex and custom branches put a
    // more readable one in its place.
    std::string label = lane.provider;
    if (lane.provider == "openai" || lane.provider == "anthropic" || lane.provider == "openrouter") {
        auto key = vault_key(lane.provider);
        if (!key) return refused(lane, 503, "The vault could not be read.");
        if (!*key) return no_key();
        if (lane.provider == "anthropic") {
            lane.runtime_path = "anthropic_messages";
            call = anthropic_messages(base_of("anthropic"), lane.model, **key, prompt);
        } else {
            lane.runtime_path = lane.provider + "_chat_completions";
            lane.router_selected = lane.provider == "openrouter";
            call = openai_chat(base_of(lane.provider.c_str()), lane.model, **key, prompt);
        }
    } else if (lane.provider == "google") {
        std::string route = text_of(body, "google_auth_mode");
        // Read before the route is settled, because the automatic choice depends on whether a key
        // exists.
        auto key = vault_key("google");
        if (!key) return refused(lane, 503, "The vault could not be read.");
        VertexSetup vertex = vertex_setup();
        // A route named in the body is taken as it is. Otherwise the device credential is chosen
        // when there is no vault key, the mode is live, and a credentials file was found without
        // error. With a vault key present, or in a demo mode, the choice falls on the API key
        // route.
        if (route != "ai_studio_api_key" && route != "vertex_ai_adc")
            route = !*key && !is_demo_mode(mode) && !vertex.adc.path.empty() && vertex.adc.error.empty()
                        ? "vertex_ai_adc"
                        : "ai_studio_api_key";
        if (route == "ai_studio_api_key") {
            lane.auth_mode = "ai_studio_api_key";
            lane.auth_label = "AI Studio / Developer API key";
            lane.runtime_path = "google_ai_studio";
            // An automatic choice can land here without a key, as in a demo mode, and then gets
            // the same refusal as other providers.
            if (!*key) return no_key();
            auto built = gemini_generate(base_of("google"), lane.model, **key, prompt);
            if (!built) return refused(lane, 400, built.error().message);
            call = std::move(*built);
        } else {
            lane.auth_mode = "vertex_ai_adc";
            lane.auth_label = "Google Vertex AI / Cloud ADC";
            lane.runtime_path = "vertex_ai_adc";
            lane.project = vertex.project;
            lane.location = vertex.location;
            // The automatic choice avoids this route in demo modes, so this is met when the body
            // asks for it by name.
            if (is_demo_mode(mode))
                return refused(lane, 400,
                               "Vertex AI through Application Default Credentials is live only (live_only): demo "
                               "modes never borrow the device credential.");
            // Checked before a token is fetched, so incomplete setup costs no network call. The
            // refusal lists the gaps joined by commas, as in "a, b".
            if (!vertex.ready()) {
                std::string gaps;
                for (const auto& g : vertex.missing_config) gaps += (gaps.empty() ? "" : ", ") + g;
                return refused(
                    lane, 400,
                    "Vertex AI is missing configuration (missing_config: " + gaps + "). " + vertex.diagnostic);
            }
            // The token exchange is a call of its own under the same limits, and its timeout is
            // reported as 504 just like one of the model call.
            auto token = tokens_.token(vertex.adc, sources.oauth_token_url, limits());
            if (!token)
                return refused(lane, token.error().kind == ErrorKind::TimedOut ? 504 : 502, token.error().message);
            std::string base = base_of("vertex");
            // A configured base wins; otherwise the address follows from the location.
            if (base.empty()) base = vertex_default_base(vertex.location);
            auto built = vertex_generate(base, vertex.project, vertex.location, lane.model, *token, prompt);
            if (!built) return refused(lane, 400, built.error().message);
            call = std::move(*built);
            label = "Vertex AI";
        }
    } else if (lane.provider == kCustomProvider) {
        // The address and key come from the saved record, but the model comes from the request
        // body, so the caller has to name it.
        lane.runtime_path = "custom_openai_chat_completions";
        std::optional<std::string> key;
        auto endpoint = rt_.ctx.db.read(
            [&](Tx& tx) -> Result<std::optional<CustomEndpoint>> { return load_custom_endpoint(tx, mode); });
        if (!endpoint) return refused(lane, 503, "The vault could not be read.");
        if (!*endpoint || (*endpoint)->base_url.empty())
            return refused(lane, 400, "No custom endpoint is saved for " + mode_word + " mode.");
        // Checked at each use and not just when saved, so a stored address is held to the listener
        // the service has now. The checked form is what is called and reported.
        auto base = checked_custom_base((*endpoint)->base_url, limits().own_listener);
        if (!base) return refused(lane, 400, base.error().message);
        if (!(*endpoint)->key)
            return refused(lane, 400,
                           "Provider key missing for the custom endpoint. Add cloud provider access by "
                           "saving its key.");
        // Opened after the read transaction has ended and just before the call is built; a key
        // that cannot be opened is a 503, unlike an absent one, which is a 400.
        auto opened = rt_.ctx.secrets.open(*(*endpoint)->key);
        if (!opened) return refused(lane, 503, "The custom endpoint's key could not be opened.");
        lane.base_url = *base;
        label = "The custom endpoint";
        call = openai_compatible_chat(*base, lane.model, *opened, prompt);
    } else {
        return refused(lane, 400, "The assistant does not call this cloud provider.");
    }

    // Live answers are metered; when counted and enforced, the limits decide first.
    std::unique_ptr<Admission> admission;
    // Stays false in demo modes, where the settings are not even read.
    bool enforce = false;
    if (!is_demo_mode(mode)) {
        auto settings = rt_.ctx.db.read([&](Tx& tx) { return rt_.ctx.settings.stored(tx, mode); });
        if (!settings) return refused(lane, 503, "The settings could not be read.");
        // Both settings must hold, because a limit can only be enforced on calls that are counted.
        // With neither stored, the defaults mean counted but not enforced.
        enforce = (*settings)->value("assistant_include_in_monitored_stats", true) == true &&
                  (*settings)->value("assistant_enforce_monitored_limits", false) == true;
    }
    // Looked up for the requested model, as the admission has to be decided before it is known
    // which model will serve.
    std::string model_key = rt_.prices.model_key(lane.provider, lane.model);
    if (enforce) {
        BodyFacts facts;
        facts.model = lane.model;
        facts.streamed = true;
        // The answer's length is unknown beforehand, so the estimate is given the most the prompt
        // allows: 1024 tokens for an answer, 16 for a runtime test.
        facts.output_ceiling = prompt.max_output_tokens;
        RequestEstimate estimate = estimate_request(call.body.size(), facts, OutputKind::Generates,
                                                    rt_.prices.lookup(lane.provider, lane.model));
        AdmissionTarget target{lane.provider, lane.model, model_key.empty() ? "unknown" : model_key, "",
                               ModelEvidence::Named};
        auto decision = rt_.admission.admit(target, estimate, AdmissionControl::Rules::Plain);
        // A block returns before the provider is contacted. The status matters beyond this method:
        // 429 makes refine_on() pass the block on, while the 503 for an unavailable store lets a
        // draft stand in.
        if (decision.block != BlockKind::None) {
            lane.retry_after = decision.retry.after_seconds.value_or(0);
            return refused(lane, decision.block == BlockKind::StoreUnavailable ? 503 : 429,
                           decision.message.empty() ? "Blocked by an enforced limit." : decision.message);
        }
        // Held through the call and handed over with the finished row. If the call fails, it goes
        // out of scope without being recorded.
        admission = std::move(decision.admission);
    }

    // Taken before the call, so the stored row carries the time the request began, not when its
    // answer ended.
    std::int64_t started = rt_.ctx.clock.wall_ms();
    CallError error;
    auto reply = run_model_call(call, limits(), label, error);
    if (!reply) {
        lane.reply.latency_ms = error.latency_ms;
        return refused(lane, error.kind == CallFailure::TimedOut ? 504 : 502, error.message);
    }
    lane.reply = std::move(*reply);
    lane.ok = true;
    if (is_demo_mode(mode)) return lane;  // demo modes store nothing

    RequestRow row;
    row.mode = mode;
    row.ts_ms = started;
    row.provider = lane.provider;
    // Stored under the model that answered when it is reported, so a routed request counts for the
    // real model. The model key and the price are looked up anew from this name, not from the
    // requested one.
    row.model = lane.reply.answer.served_model.empty() ? lane.model : lane.reply.answer.served_model;
    row.model_key = rt_.prices.model_key(row.provider, row.model);
    if (row.model_key.empty()) row.model_key = "unknown";
    // Both Google routes are stored as "generate"; providers other than Anthropic and Google count
    // as "chat".
    row.endpoint = lane.provider == "anthropic" ? "messages" : lane.provider == "google" ? "generate" : "chat";
    const TokenUsage& usage = lane.reply.answer.usage;
    row.input_tokens = usage.input;
    row.output_tokens = usage.output;
    // When input is known but no cached count came, 0 is stored; when input is unknown, this is
    // unknown as well. The pricing below reads the value without a test and relies on this rule.
    row.cached_tokens = usage.input ? std::optional<std::int64_t>(usage.cached.value_or(0)) : std::nullopt;
    row.latency_ms = lane.reply.latency_ms;
    row.status = lane.reply.status;
    row.capture_method = kAssistantCaptureMethod;
    row.streamed = true;
    // With either count unknown the cost is left unset, since a price on half the usage would look
    // like a full one.
    if (row.input_tokens && row.output_tokens) {
        // Tests the requested model, because the served name may lack the ":free" ending that
        // shows the call was free.
        if (lane.provider == "openrouter" && is_free_router_model(lane.model)) {
            row.cost_micros = 0;  // the free router bills nothing
        } else if (const CatalogModelRef* ref = rt_.prices.lookup(row.provider, row.model); ref && ref->price) {
            // A model without a known price keeps its cost unset, which is different from the 0 of
            // a free one.
            row.cost_micros = cost_micros(*ref->price, *row.input_tokens, *row.output_tokens, *row.cached_tokens,
                                          cache_writes_of(usage));
        }
    }
    // An admitted call must be recorded through its admission, and other live calls are inserted
    // directly. The results are dropped on purpose: the answer is already there, and a failed
    // write should not take it from the user.
    if (admission) {
        (void)rt_.admission.record(std::move(admission), row);
    } else {
        (void)rt_.ctx.db.write([&](Tx& tx) { return insert_request_row(tx, row); });
    }
    // Names the provider and model and adds the token sum when both counts are known; neither the
    // question nor the answer goes into the feed.
    std::string msg = "Assistant cloud answer · " + row.provider + " / " + row.model;
    if (row.input_tokens && row.output_tokens)
        msg += " · " + std::to_string(*row.input_tokens + *row.output_tokens) + " tokens";
    rt_.feed.publish(mode, "INFO", "assistant", msg,
                     {{"provider", row.provider}, {"model", row.model}, {"status", row.status}}, "assistant");
    return lane;
}

namespace {

// The service's own records of the mode, each left unknown when unreadable.
ServiceRecords read_records(MeteringRuntime& rt, AppMode mode, std::int64_t now) {
    // The parts are read one by one in a single transaction, and the lambda returns ok even when
    // one of them fails, so one unreadable part does not cost the others.
    ServiceRecords r;
    (void)rt.ctx.db.read([&](Tx& tx) -> Result<void> {
        if (auto s = stats_record(tx, mode, now, &rt.summaries)) r.stats = std::move(*s);
        auto settings = rt.ctx.settings.stored(tx, mode);
        if (settings) {
            // The burn record needs the settings, so it is tried only after they were read.
            r.settings = **settings;
            if (auto b = burn_record(tx, mode, now, r.settings, &rt.summaries)) r.burn = std::move(*b);
        }
        if (auto keys = active_masked(tx, mode)) {
            // Becomes an object only once the vault was read. An unreadable vault is thus not
            // reported as a row of missing keys.
            r.key_readiness = Json::object();
            for (const char* p : kKeyedProviders) r.key_readiness[p] = keys->count(p) ? "configured" : "missing";
        }
        return ok();
    });
    // The feed is read outside the store's transaction and gives at most 12 events.
    r.events = Json::array();
    for (auto& e : rt.feed.recent(mode, 12)) r.events.push_back(std::move(e));
    return r;
}

Reply bad_prompt() { return reply_error(400, "The prompt is empty."); }

}  // namespace

// One clock reading serves both the records and the packet, so their time ranges end at the same
// moment.
Json AssistantRuntime::packet_for(AppMode mode, const Json& body) {
    const std::int64_t now = rt_.ctx.clock.wall_ms();
    return grounding_packet(mode, read_records(rt_, mode, now), body, now);
}

// The entry for a question. An empty prompt is refused before the store is read. Only the final
// answer is remembered: the draft of a two-step request is not, or the refine would be compared
// with its own draft.
Reply AssistantRuntime::query(AppMode mode, const Json& body) {
    std::string question = text_of(body, "prompt");
    if (question.empty()) return bad_prompt();
    std::string lane_value = lane_of(body);
    // One packet for the request: a two-step answer grounds both steps on it,
    // and both are compared with the previous request.
    Json packet = packet_for(mode, body);
    const Json previous = history_.last(mode);
    Reply answered;
    if (lane_value == "draft_then_refine") {
        // One request for both steps: the local draft, then its refine.
        Json draft_body = body;
        // Makes the first step an ordinary local answer, so the draft's record carries the local
        // policy and not the two-step one.
        draft_body["routing_policy"] = "local_only";
        Reply draft = answer_on(mode, draft_body, packet, question, "local_only", previous);
        // Without a draft there is nothing to refine, so the local failure is the answer and the
        // cloud is not tried.
        if (draft.status != 200) return draft;
        Json refine_body = body;
        // The draft's whole answer record goes in under the key that refine() reads from a page's
        // request, so both ways into refine_on() look alike.
        refine_body["local_draft"] = draft.body;
        answered = refine_on(mode, refine_body, &packet, previous);
    } else {
        answered = answer_on(mode, body, packet, question, lane_value, previous);
    }
    remember(mode, answered);
    return answered;
}

// Keeps what the next request is compared with. Failed replies are passed over, so the last good
// basis survives an error.
void AssistantRuntime::remember(AppMode mode, const Reply& answered) {
    if (answered.status != 200 || !answered.body.is_object() || !answered.body.contains("packet_inspector")) return;
    const Json& a = answered.body;
    // A null provider, as a local answer has, becomes an empty text.
    auto word = [&](const char* key) { return a.contains(key) && a[key].is_string() ? a[key].get<std::string>() : ""; };
    Json basis = comparison_basis(a["packet_inspector"], word("provider"), word("model"));
    if (!basis.is_null()) history_.keep(mode, std::move(basis));
}

// Runs a one-step answer; a lane value other than "local_only" goes to the cloud. The packet is
// passed in, so a caller can use the same one for a second step.
Reply AssistantRuntime::answer_on(AppMode mode, const Json& body, const Json& packet, const std::string& question,
                                  const std::string& lane_value, const Json& previous) {
    Prompt prompt = grounded_prompt(packet, question);
    prompt.max_output_tokens = kMaxAnswerTokens;
    Lane lane = lane_value == "local_only" ? run_local(body, prompt, "local_answer")
                                           : run_cloud(mode, body, prompt, "cloud_answer");
    if (!lane.ok) return lane.failure();
    // The size covers both prompt parts: a 1200-byte system text and a 300-byte question give
    // 1500.
    return reply_ok(answer_of(lane, mode, body, packet, prompt.user.size() + prompt.system.size(), previous, lane_value,
                              lane_value));
}

// For a page that already holds a draft. No packet is passed, so refine_on() reads a fresh one,
// which may be newer than what the draft was based on.
Reply AssistantRuntime::refine(AppMode mode, const Json& body) {
    Reply answered = refine_on(mode, body, nullptr, history_.last(mode));
    remember(mode, answered);
    return answered;
}

// Has the cloud improve a local draft and falls back to the draft when it cannot. packet_read may
// be null; otherwise it must outlive the call.
Reply AssistantRuntime::refine_on(AppMode mode, const Json& body, const Json* packet_read, const Json& previous) {
    std::string question = text_of(body, "prompt");
    if (question.empty()) return bad_prompt();
    const Json draft = body.is_object() && body.contains("local_draft") && body["local_draft"].is_object()
                           ? body["local_draft"]
                           : Json::object();
    // The draft comes from the request body, so its fields are not taken for granted: the answer
    // text is required here and the others get defaults below.
    std::string draft_text = text_of(draft, "answer");
    if (draft_text.empty()) return reply_error(400, "A local draft is needed to refine.");
    Json read_here;
    // The reference binds to the caller's packet or to read_here, which is declared outside the
    // expression so that a packet read here lives to the end of the method.
    const Json& packet = packet_read ? *packet_read : (read_here = packet_for(mode, body));
    Prompt prompt = refine_prompt(packet, question, draft_text);
    prompt.max_output_tokens = kMaxAnswerTokens;
    Lane lane = run_cloud(mode, body, prompt, "cloud_refine");
    // Tested before lane.ok, which works because an answered lane still holds the default 502.
    // Other refusals, such as a 400 for an absent key or a 504, go on to the fallback and give a
    // 200 reply marked partial.
    if (lane.fail_status == 429) return lane.failure();  // a block stands: no call was made

    // The draft's own step, as the page reported it.
    Json draft_step = {{"role", "local_draft"},
                       {"ok", true},
                       {"skipped", false},
                       {"runtime_class", "local"},
                       {"runtime_type", draft.value("runtime_type", Json(text_of(body, "runtime_type")))},
                       {"model", draft.value("model", Json(text_of(body, "local_model")))},
                       {"served_model", draft.value("served_model", Json())},
                       {"served_model_status", draft.value("served_model_status", Json())},
                       {"base_url", draft.value("base_url", Json(text_of(body, "local_base_url")))},
                       {"latency_ms", draft.value("latency_ms", Json())},
                       {"answer", draft_text},
                       {"answer_sections", draft.value("answer_sections", answer_sections(draft_text))},
                       {"raw_answer", draft.value("raw_answer", Json(draft_text))},
                       {"packet_inspector", draft.value("packet_inspector", Json())}};
    // Describes the draft in the shape of Lane::hop(), though no Lane exists for it here. The
    // runtime path states that the details are as reported and not measured by this call.
    Json draft_hop = {
        {"role", "local_draft"},
        {"ok", true},
        {"runtime_type", draft_step["runtime_type"]},
        {"provider", nullptr},
        {"runtime_path", "page_reported_draft"},
        {"model", draft_step["model"]},
        {"runtime_model", draft_step["served_model"].is_null() ? draft_step["model"] : draft_step["served_model"]},
        {"google_cloud_project", nullptr},
        {"google_cloud_location", nullptr},
        {"latency_ms", draft_step["latency_ms"]}};
    const std::size_t prompt_bytes = prompt.user.size() + prompt.system.size();
    Json answer;
    if (lane.ok) {
        answer = answer_of(lane, mode, body, packet, prompt_bytes, previous, "draft_then_refine", "cloud_refine");
        answer["answer_source"] = "cloud_refine";
    } else {
        // The cloud could not be reached: the draft stands as the answer.
        lane.role = "cloud_refine";
        // Built by hand because answer_of() describes a lane that answered. The runtime, model and
        // text are the draft's, while provider and sign-in fields name the cloud route that was
        // tried, and refine_error says why it failed.
        answer = {{"answer", draft_text},
                  {"answer_sections", draft_step["answer_sections"]},
                  {"raw_answer", draft_step["raw_answer"]},
                  {"usage", draft.value("usage", Json())},
                  {"intent", intent_of(body)},
                  {"mode", std::string(app_mode_word(mode))},
                  {"routing_policy", "draft_then_refine"},
                  {"routing_policy_label", lane_label("draft_then_refine")},
                  {"final_lane", "local_draft_only"},
                  {"partial", true},
                  {"refine_error", lane.error},
                  {"answer_source", "local_draft_fallback"},
                  {"runtime_class", "local"},
                  {"runtime_type", draft_step["runtime_type"]},
                  {"provider", lane.provider.empty() ? Json(nullptr) : Json(lane.provider)},
                  {"model", draft_step["model"]},
                  {"served_model", draft_step["served_model"]},
                  {"served_model_status", draft_step["served_model_status"]},
                  {"router_selected", false},
                  {"local_base_url", draft_step["base_url"]},
                  {"local_model_diagnostics", draft.value("local_model_diagnostics", Json())},
                  {"provider_auth_mode", lane.auth_mode},
                  {"provider_auth_label", lane.auth_label},
                  {"lane_path", Json::array({lane.hop()})}};
        // The draft stands, so the inspector describes the draft's lane.
        const Json& draft_latency = draft_step["latency_ms"];
        // A latency that is not an integer is passed as unknown, since the draft's fields may hold
        // something else. The empty provider marks a local answer.
        PacketFacts facts{
            question,
            intent_of(body),
            prompt_bytes,
            draft_latency.is_number_integer() ? std::optional(draft_latency.get<std::int64_t>()) : std::nullopt,
            "",
            draft_step["model"].is_string() ? draft_step["model"].get<std::string>() : ""};
        answer.update(grounding_fields(packet, facts, previous));
    }
    // Both branches left one hop, the cloud's, so the path now has two in the order they ran.
    answer["lane_path"].insert(answer["lane_path"].begin(), draft_hop);
    answer["draft_step"] = draft_step;
    // Also present after a failure, where it holds the error instead of an answer.
    answer["refine_step"] = step_of(lane);
    return reply_ok(std::move(answer));
}

// Sends a tiny prompt along the same path as a real question, so success shows that address, key
// and model work together. In a live mode a cloud test is therefore subject to enforced limits and
// is stored and announced like an answer.
Reply AssistantRuntime::runtime_test(AppMode mode, const Json& body) {
    Prompt prompt;
    prompt.user = "Reply with the single word READY.";
    prompt.max_output_tokens = kTestTokens;
    bool local = ascii_lowercase(text_of(body, "runtime_class")) == "local";
    Lane lane = local ? run_local(body, prompt, "local_test") : run_cloud(mode, body, prompt, "cloud_test");
    if (!lane.ok) return lane.failure();
    Json answer = {{"ok", true},
                   {"runtime_class", lane.runtime_class},
                   {"runtime_type", lane.runtime_type},
                   {"provider", lane.provider.empty() ? Json(nullptr) : Json(lane.provider)},
                   {"model", lane.model},
                   {"reply", std::string(trim_ascii_whitespace(lane.reply.answer.text))},
                   {"latency_ms", lane.reply.latency_ms},
                   {"lane_path", Json::array({lane.hop()})}};
    answer.update(served_fields(lane));
    // A local test also probes the runtime, using the address the lane settled on, so an omitted
    // base URL is probed at the default just used. The body is known to be an object here, as its
    // runtime_class was read from it.
    if (local) {
        std::string key = body.contains("local_api_key") && body["local_api_key"].is_string()
                              ? body["local_api_key"].get<std::string>()
                              : std::string();
        answer["status"] = local_status(lane.runtime_type, lane.base_url, key);
    }
    return reply_ok(std::move(answer));
}

// The part of the sign-in state that needs the store. It gives provider names and two flags, not
// the keys or their masked forms, so the result can be handed on outside the transaction.
Result<Json> assistant_auth_stored(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto keys, active_masked(tx, mode));
    VEXA_ASSIGN_OR_RETURN(auto endpoint, load_custom_endpoint(tx, mode));
    Json keyed = Json::array();
    for (const auto& entry : keys) keyed.push_back(entry.first);
    Json record = custom_endpoint_record(endpoint);
    return Json{{"keyed", std::move(keyed)},
                {"custom", {{"configured", record["configured"]}, {"key_present", record["key_present"]}}}};
}

// Joins the stored part with what the device offers. It takes no transaction, since it reads the
// Vertex setup, and it accepts a stored value of the wrong shape as "nothing configured".
Json assistant_auth_member(AppMode mode, const Json& stored, const AssistantSources& sources, const EnvLookup& env) {
    std::map<std::string, std::string> keyed;  // masked keys are not needed: only who holds one
    CustomEndpointState custom;
    if (stored.is_object() && stored.contains("keyed") && stored["keyed"].is_array())
        for (const Json& p : stored["keyed"])
            if (p.is_string()) keyed.emplace(p.get<std::string>(), std::string());
    // Each flag counts as false when it is absent.
    if (stored.is_object() && stored.contains("custom") && stored["custom"].is_object())
        custom = {stored["custom"].value("configured", false), stored["custom"].value("key_present", false)};
    return Json{{"provider_auth", provider_auth_map(mode, keyed, read_vertex_setup(sources, env), custom)}};
}

Reply AssistantRuntime::provider_status(AppMode mode) {
    auto stored = rt_.ctx.db.read([&](Tx& tx) { return assistant_auth_stored(tx, mode); });
    if (!stored) return reply_storage_failure(stored.error());
    // The device's credentials file is read after the store's transaction.
    Json member = assistant_auth_member(mode, *stored, rt_.sources.assistant, env_);
    // Copied out before member is moved into the reply below; taken afterwards it would be empty.
    Json google = member["provider_auth"]["google"];
    return reply_ok({{"mode", std::string(app_mode_word(mode))},
                     {"assistant", std::move(member)},
                     {"google_provider", std::move(google)}});
}

// Works without a saved endpoint too: the record then describes an unconfigured one, and the key
// itself is not opened.
Reply AssistantRuntime::custom_endpoint(AppMode mode) {
    auto endpoint = rt_.ctx.db.read([&](Tx& tx) { return load_custom_endpoint(tx, mode); });
    if (!endpoint) return reply_storage_failure(endpoint.error());
    return reply_ok(custom_endpoint_record(*endpoint));
}

// Checks the form first and writes afterwards, so a refused form leaves the saved endpoint
// untouched. The reply is built from what was written, without reading it back.
Reply AssistantRuntime::save_custom_endpoint(AppMode mode, const Json& body) {
    std::string name = text_of(body, "display_name");
    std::string model = text_of(body, "model");
    // Lengths are counted in bytes, so a name in a non-Latin script reaches 120 sooner than its
    // letters suggest.
    if (name.size() > 120 || model.size() > 200) return reply_error(400, "The display name or model is too long.");
    auto base = checked_custom_base(text_of(body, "base_url"), limits().own_listener);
    if (!base) return reply_error(400, base.error().message);
    if (model.empty()) return reply_error(400, "Name the model the endpoint serves.");
    std::string key = text_of(body, "api_key");
    // An empty key is allowed and means "keep the present one", so the check applies to a newly
    // entered key.
    if (!key.empty())
        if (auto refusal = secret_refusal(key)) return reply_error(400, *refusal);
    // The current record is loaded in the same transaction that writes the new one, so the key
    // carried over belongs to the record being replaced.
    auto saved = rt_.ctx.db.write([&](Tx& tx) -> Result<std::optional<CustomEndpoint>> {
        VEXA_ASSIGN_OR_RETURN(auto current, load_custom_endpoint(tx, mode));
        CustomEndpoint e;
        e.display_name = name;
        // Stores the checked form of the address, not the text that was typed.
        e.base_url = *base;
        e.model = model;
        // A save without a key keeps the one already sealed.
        if (!key.empty()) e.key = rt_.ctx.secrets.seal(key);
        else if (current) e.key = current->key;
        // Qualified because this method has the same name and would hide the function that writes
        // to the store.
        VEXA_TRY(assistant::save_custom_endpoint(tx, mode, e));
        return std::optional<CustomEndpoint>(std::move(e));
    });
    if (!saved) return reply_storage_failure(saved.error());
    return reply_ok(custom_endpoint_record(*saved));
}

// Tests the endpoint as saved, so changes in an open form count only after saving.
Reply AssistantRuntime::test_custom_endpoint(AppMode mode) {
    auto endpoint = rt_.ctx.db.read([&](Tx& tx) { return load_custom_endpoint(tx, mode); });
    if (!endpoint) return reply_storage_failure(endpoint.error());
    Json record = custom_endpoint_record(*endpoint);
    if (!record["configured"].get<bool>()) return reply_error(400, "No custom endpoint is saved for this mode.");
    // Shaped like a page's request so that runtime_test() can take it. The saved model has to be
    // put in, because run_cloud() reads the model from the body; it loads the address and key
    // itself.
    Json body = {{"runtime_class", "cloud"}, {"provider", kCustomProvider}, {"model", record["model"]}};
    Reply r = runtime_test(mode, body);
    // The endpoint form shows the detail as a plain text.
    if (r.status != 200) return reply_error(r.status, r.body["detail"].value("message", "Connection test failed."));
    // What the endpoint replied is text from outside, so it passes through redaction before it is
    // shown.
    std::string said = r.body.value("reply", std::string());
    return reply_ok({{"ok", true}, {"detail", "Connection test passed: " + redact_secrets(said)}});
}

}  // namespace vexa::service::assistant
