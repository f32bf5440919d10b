// The assistant's pure parts: each wire format read streamed (in awkward
// pieces) and whole, failure-text redaction, answer sections, the request
// shapes and the custom endpoint's address rule.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "assistant/custom_endpoint.hpp"
#include "assistant/google_adc.hpp"
#include "assistant/grounding.hpp"
#include "assistant/local_runtime.hpp"
#include "assistant/model_requests.hpp"
#include "assistant/packet_inspector.hpp"
#include "assistant/provider_auth.hpp"
#include "assistant/redaction.hpp"
#include "assistant/stream_reader.hpp"
#include "crypto/base64.hpp"
#include "service/test_rsa_key.hpp"

namespace vexa::service::assistant {
namespace {

using Json = nlohmann::json;
// The service these calls are made for listens on a port none of them names.
const outbound::OwnListener kNotOurs{"127.0.0.1", 9};

// Slices the body into runs of at most piece bytes; substr clamps the last one, so a 10-byte body
// with piece 7 is fed as 7 and then 3. A piece of 0 would never advance the loop. finish() has to
// come before result(), because some bodies, such as ollama_ndjson, end without a newline and
// their last record is complete only once the input is known to be over.
StreamedText read_in_pieces(WireFormat f, const std::string& body, std::size_t piece) {
    StreamReader r(f);
    for (std::size_t at = 0; at < body.size(); at += piece) r.feed(std::string_view(body).substr(at, piece));
    r.finish();
    return r.result();
}

// One body and what must be read from it. The fields are filled by position, so their order
// matters to each entry of the table below. The name becomes the suffix of the generated test, so
// it must be unique and hold only letters, digits and underscores.
struct WireCase {
    const char* name;
    WireFormat format;
    std::string body;
    std::string text, served;
    // An empty optional means the body reported no such count, which is different from a count of
    // 0. cached defaults to empty, so a case that leaves it out still checks that no cached count
    // was made up.
    std::optional<std::int64_t> in, out, cached = std::nullopt;
};

class WireFormats : public ::testing::TestWithParam<WireCase> {};

TEST_P(WireFormats, ReadTheSameInAnyPieces) {
    const WireCase& c = GetParam();
    // One byte at a time puts a break inside each field name, CRLF pair and multi-byte character;
    // seven puts breaks at uneven places; the full size gives the reader everything in a single
    // feed. The expected values are the same for all three, so a result that depends on where the
    // network split the body fails here.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, c.body.size()}) {
        StreamedText t = read_in_pieces(c.format, c.body, piece);
        EXPECT_EQ(t.text, c.text) << piece;
        EXPECT_EQ(t.served_model, c.served);
        EXPECT_EQ(t.usage.input, c.in);
        EXPECT_EQ(t.usage.output, c.out);
        EXPECT_EQ(t.usage.cached, c.cached);
        // Also holds for the bad-byte cases: an invalid byte is replaced in the text and must not
        // surface as a stream error.
        EXPECT_TRUE(t.error.empty());
    }
}

// Some expected numbers are derived. In anthropic_sse the output count is 1 at the start and 4 in
// the later delta, and 4 is expected: the later count replaces the earlier one and is not added to
// it. In gemini_thinking the output is 2 + 30 = 32, while the 40 cached tokens are reported beside
// the input of 70 without reducing it. In openai_whole_bad_byte the cut-off sequence E2 82 turns
// into a single U+FFFD, not one for each byte.
INSTANTIATE_TEST_SUITE_P(
    All, WireFormats,
    ::testing::Values(
        WireCase{"ollama_ndjson", WireFormat::OllamaNdjson,
                 "{\"model\":\"m1\",\"response\":\"Hel\",\"done\":false}\n{\"response\":\"lo\",\"done\":false}\r\n"
                 "{\"response\":\"\",\"done\":true,\"prompt_eval_count\":3,\"eval_count\":2}",
                 "Hello", "m1", 3, 2},
        WireCase{"ollama_whole", WireFormat::OllamaNdjson, "{\"model\":\"m1\",\"response\":\"Hi\",\"done\":true}", "Hi",
                 "m1", std::nullopt, std::nullopt},
        WireCase{"openai_sse", WireFormat::OpenAiChat,
                 "data: {\"model\":\"g\",\"choices\":[{\"delta\":{\"content\":\"A\"}}]}\n\n: ping\n\n"
                 "data: {\"choices\":[{\"delta\":{\"content\":\"B\"},\"finish_reason\":\"stop\"}]}\r\n\r\n"
                 "data: {\"choices\":[],\"usage\":{\"prompt_tokens\":5,\"completion_tokens\":1}}\n\ndata: [DONE]\n\n",
                 "AB", "g", 5, 1},
        WireCase{"openai_whole", WireFormat::OpenAiChat,
                 "{\"model\":\"g\",\"choices\":[{\"message\":{\"content\":\"AB\"}}],\"usage\":{\"prompt_tokens\":5,"
                 "\"completion_tokens\":1}}",
                 "AB", "g", 5, 1},
        WireCase{"anthropic_sse", WireFormat::AnthropicMessages,
                 "event: message_start\ndata: {\"type\":\"message_start\",\"message\":{\"type\":\"message\",\"model\":"
                 "\"c\",\"usage\":{\"input_tokens\":9,\"output_tokens\":1}}}\n\nevent: content_block_delta\ndata: "
                 "{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}}\n\n"
                 "data: {\"type\":\"message_delta\",\"usage\":{\"output_tokens\":4}}\n\n",
                 "Hi", "c", 9, 4},
        WireCase{"anthropic_whole", WireFormat::AnthropicMessages,
                 "{\"type\":\"message\",\"model\":\"c\",\"content\":[{\"type\":\"text\",\"text\":\"Hi\"}],\"usage\":{"
                 "\"input_tokens\":9,\"output_tokens\":4}}",
                 "Hi", "c", 9, 4},
        WireCase{"gemini_sse", WireFormat::GeminiContent,
                 "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Ge\"}]}}]}\n\ndata: {\"candidates\":[{"
                 "\"content\":{\"parts\":[{\"text\":\"mini\"}]},\"finishReason\":\"STOP\"}],\"usageMetadata\":{"
                 "\"promptTokenCount\":7,\"candidatesTokenCount\":2},\"modelVersion\":\"gem\"}\n\n",
                 "Gemini", "gem", 7, 2},
        // A thinking model's thoughts are billed as output; cached input is kept apart.
        WireCase{"gemini_thinking", WireFormat::GeminiContent,
                 "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Hm\"}]},\"finishReason\":\"STOP\"}],"
                 "\"usageMetadata\":{\"promptTokenCount\":70,\"candidatesTokenCount\":2,\"thoughtsTokenCount\":30,"
                 "\"cachedContentTokenCount\":40},\"modelVersion\":\"gem\"}\n\n",
                 "Hm", "gem", 70, 32, 40},
        WireCase{"openai_cached", WireFormat::OpenAiChat,
                 "{\"model\":\"g\",\"choices\":[{\"message\":{\"content\":\"AB\"}}],\"usage\":{\"prompt_tokens\":50,"
                 "\"completion_tokens\":1,\"prompt_tokens_details\":{\"cached_tokens\":20}}}",
                 "AB", "g", 50, 1, 20},
        // A bad byte in a runtime's text costs that character, not the reply.
        WireCase{"ollama_bad_byte", WireFormat::OllamaNdjson,
                 "{\"model\":\"m1\",\"response\":\"caf\xE9 \",\"done\":false}\n{\"response\":\"ok\",\"done\":true}",
                 "caf\xEF\xBF\xBD ok", "m1", std::nullopt, std::nullopt},
        WireCase{"ollama_whole_bad_byte", WireFormat::OllamaNdjson,
                 "{\"model\":\"m1\",\"response\":\"caf\xE9\",\"done\":true}", "caf\xEF\xBF\xBD", "m1", std::nullopt,
                 std::nullopt},
        WireCase{"openai_sse_bad_byte", WireFormat::OpenAiChat,
                 "data: {\"model\":\"g\",\"choices\":[{\"delta\":{\"content\":\"A\xFF\"}}]}\n\n"
                 "data: {\"choices\":[{\"delta\":{\"content\":\"B\"}}]}\n\ndata: [DONE]\n\n",
                 "A\xEF\xBF\xBD"
                 "B",
                 "g", std::nullopt, std::nullopt},
        WireCase{"openai_whole_bad_byte", WireFormat::OpenAiChat,
                 "{\"model\":\"g\",\"choices\":[{\"message\":{\"content\":\"A\xE2\x82 B\"}}]}", "A\xEF\xBF\xBD B", "g",
                 std::nullopt, std::nullopt},
        WireCase{"gemini_list", WireFormat::GeminiContent,
                 "[{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Ge\"}]}}]},{\"candidates\":[{\"content\":{"
                 "\"parts\":[{\"text\":\"mini\"}]}}],\"modelVersion\":\"gem\"}]",
                 "Gemini", "gem", std::nullopt, std::nullopt}),
    [](const ::testing::TestParamInfo<WireCase>& p) { return std::string(p.param.name); });

// The error arrives as an ordinary data event, split here into 5-byte pieces. The reader must keep
// its human-readable message, not the machine type "overloaded_error" that stands next to it.
TEST(StreamReader, KeepsAnErrorTheStreamReports) {
    StreamedText t = read_in_pieces(WireFormat::AnthropicMessages,
                                    "data: {\"type\":\"error\",\"error\":{\"type\":\"overloaded_error\",\"message\":"
                                    "\"Overloaded\"}}\n\n",
                                    5);
    EXPECT_EQ(t.error, "Overloaded");
}

// The second argument lists secrets known to the caller, which are removed by exact value; the
// other credentials are recognised by their shape alone. "my-secret-value" has no recognisable
// shape, so only the list can catch it.
TEST(Redaction, RemovesCredentialsInEveryShape) {
    struct Case {
        std::string in, out;
    };
    // The cases also fix what survives: outer spaces are trimmed, "bearer" comes back as "Bearer",
    // the ya29. and sk- prefixes stay so that a reader can tell the kind of key, and the query
    // parameter after a redacted key is left whole. "task-sk-abc" contains "sk-" in the middle of
    // a word and must not be touched.
    for (const Case& c : {
             Case{"  denied: Bearer abc.DEF_12-x=  ", "denied: Bearer [redacted]"},
             Case{"bearer tok/en+1 was refused", "Bearer [redacted] was refused"},
             Case{"token ya29.a0AfH6SMBx expired", "token ya29.[redacted] expired"},
             Case{"Incorrect API key provided: sk-proj-abcdEFGH1234", "Incorrect API key provided: sk-[redacted]"},
             Case{"https://x/v1?key=AIzaSyA-1234567890abcdefgh&alt=sse", "https://x/v1?key=[redacted]&alt=sse"},
             Case{"the task-sk-abc stays", "the task-sk-abc stays"},
             Case{"quoted my-secret-value back", "quoted [redacted] back"},
         }) {
        EXPECT_EQ(redact_secrets(c.in, {"my-secret-value"}), c.out) << c.in;
    }
    // The message is pulled out of the JSON error body first and redacted as well, so callers need
    // no second pass. The next check covers a peer that wraps the same error object in an array.
    EXPECT_EQ(upstream_error_text("{\"error\":{\"message\":\"Bad Bearer xyz\"}}"), "Bad Bearer [redacted]");
    EXPECT_EQ(upstream_error_text("[{\"error\":{\"code\":400,\"message\":\"API key not valid\"}}]"),
              "API key not valid");
    // The result is bounded even when nothing in it is secret: 5000 characters must shrink to 410
    // bytes or fewer, so a huge upstream body cannot be passed on whole.
    EXPECT_LE(redact_secrets(std::string(5000, 'a')).size(), 410u);
}

// The sample mixes a Markdown heading, a bold one with a typographic apostrophe (the bytes E2 80
// 99), plain headings with text on the same line and one whose text begins on the next line. Each
// must end the section before it, with the surrounding blank space trimmed.
TEST(AnswerSections, SplitAtHeadingsInTheirCommonShapes) {
    Json s = answer_sections(
        "## Summary\nSpend is unknown.\n**What I\xE2\x80\x99m seeing:** no rows\nWhy it matters: budgets need "
        "data\n\nRecommended next step:\n- add a key\nTruth notes: nothing measured");
    EXPECT_EQ(s["summary"], "Spend is unknown.");
    EXPECT_EQ(s["what_im_seeing"], "no rows");
    EXPECT_EQ(s["why_it_matters"], "budgets need data");
    EXPECT_EQ(s["recommended_next_step"], "- add a key");
    EXPECT_EQ(s["truth_notes"], "nothing measured");
    // "Summary of costs" begins with a heading's word but is not a heading, so the sentence stays
    // whole. Text without any heading goes to summary, and the other sections are present as empty
    // strings; a key left out would read as null and fail the comparison below.
    Json plain = answer_sections("  Summary of costs: none.  ");
    EXPECT_EQ(plain["summary"], "Summary of costs: none.");
    EXPECT_EQ(plain["truth_notes"], "");
}

TEST(RequestShapes, UrlsAndKeysGoWhereEachPeerExpects) {
    // A base without /v1 gets it added. The next case already ends in "/v1/", and there neither
    // the version nor the slash may be doubled.
    EXPECT_EQ(openai_compatible_url("http://h:8080", "/models"), "http://h:8080/v1/models");
    EXPECT_EQ(openai_compatible_url("http://h:8080/v1/", "/chat/completions"), "http://h:8080/v1/chat/completions");
    Prompt p{"sys", "question", 64};
    // The result is optional because a model name can be refused, so it is dereferenced here for a
    // name known to be valid.
    ModelCall g = *gemini_generate("https://g", "gemini-2.5-flash", "AIzaKEY", p);
    EXPECT_EQ(g.url, "https://g/v1beta/models/gemini-2.5-flash:streamGenerateContent?alt=sse");
    // The key must travel outside the URL, since URLs tend to end up in logs and error texts.
    EXPECT_EQ(g.url.find("AIzaKEY"), std::string::npos);
    // The model name becomes part of the URL path. One holding "/" or "?" could change the path or
    // add a query, so no call is built from it.
    EXPECT_FALSE(gemini_generate("https://g", "../x?key=1", "k", p));
    ModelCall a = anthropic_messages("https://a", "claude", "sk-ant", p);
    EXPECT_EQ(Json::parse(a.body)["system"], "sys");
    EXPECT_EQ(Json::parse(a.body)["stream"], true);
    // A region is put in front of the host name, whereas "global" uses the bare host without a
    // prefix.
    EXPECT_EQ(vertex_default_base("europe-west4"), "https://europe-west4-aiplatform.googleapis.com");
    EXPECT_EQ(vertex_default_base("global"), "https://aiplatform.googleapis.com");
    // Surrounding spaces and letter case are ignored when a runtime type is read, and an unknown
    // name falls back to Ollama without raising an error.
    EXPECT_EQ(runtime_type_from(" LM-Studio "), RuntimeType::OpenAiCompatible);
    EXPECT_EQ(runtime_type_from("mystery"), RuntimeType::Ollama);
}

TEST(CustomEndpoint, HttpsOrLoopbackHttpOnly) {
    struct Case {
        const char* url;
        bool accepted;
    };
    for (const Case& c : {Case{"https://api.example.com/v1/", true}, Case{"http://127.0.0.1:9000", true},
                          Case{"http://localhost:1234", true}, Case{"http://[::1]:8000", true},
                          Case{"http://192.168.1.20:8000", false}, Case{"http://127.attacker.example", false},
                          Case{"http://127.0.0.9:81", true}, Case{"http://api.example.com", false},
                          Case{"https://user:pw@api.example.com", false}, Case{"file:///etc/passwd", false}}) {
        EXPECT_EQ(checked_custom_base(c.url, kNotOurs).has_value(), c.accepted) << c.url;
    }
    // The trailing slash is dropped from the accepted base, so a path starting with "/" can be
    // appended without doubling it.
    EXPECT_EQ(*checked_custom_base("https://api.example.com/v1/", kNotOurs), "https://api.example.com/v1");
}

TEST(ProviderAuth, VertexIsLiveOnlyAndNamesItsGaps) {
    VertexSetup none;
    none.location = "global";
    none.missing_config = {"application_default_credentials", "google_cloud_project"};
    Json live = vertex_entry(AppMode::Live, none);
    EXPECT_EQ(live["status"], "missing_config");
    EXPECT_EQ(live["missing_config"].size(), 2u);
    // The mode is decided before the setup: the same two gaps that gave missing_config in live
    // mode are not what a showcase reports.
    EXPECT_EQ(vertex_entry(AppMode::Showcase, none)["status"], "live_only");
    // Only google has a key here, given in masked form, and its presence is what marks the
    // provider as configured. openai must still have an entry that says false, because a missing
    // one would compare as null.
    Json map = provider_auth_map(AppMode::Live, {{"google", "AIza...abcd"}}, none, {});
    EXPECT_EQ(map["google"]["mode"], "ai_studio_api_key");
    EXPECT_EQ(map["google"]["configured"], true);
    EXPECT_EQ(map["openai"]["configured"], false);
}

TEST(Grounding, EachSectionNamesItsSourceAndUnknownStaysUnknown) {
    ServiceRecords none;  // nothing could be read
    Json query = {{"selected_project", "atlas"},
                  {"selected_project_limit_snapshot", {{"budget_usd", 20}}},
                  {"selected_project_evidence_snapshot", {{"blob", std::string(20000, 'x')}}},
                  {"current_view", "billing"}};
    // With empty records each section is still present, marked unknown with a null value. Leaving
    // it out or writing 0 would let the model present missing data as a measurement.
    Json packet = grounding_packet(AppMode::Sandbox, none, query, 1'700'000'000'000);
    EXPECT_EQ(packet["mode"], "sandbox");
    for (const char* s : {"spend", "burn", "limits", "kill_switches", "key_readiness", "events"}) {
        EXPECT_EQ(packet[s]["status"], "unknown") << s;
        EXPECT_TRUE(packet[s]["value"].is_null()) << s;
        // A demo mode's spend and burn are the figures its page shows.
        const bool shown = std::string_view(s) == "spend" || std::string_view(s) == "burn";
        EXPECT_TRUE(packet[s]["source"].get<std::string>().starts_with(shown ? "page.demo_snapshot" : "vexa_service."))
            << s;
    }
    // A small page snapshot passes through unchanged, while the 20000-byte one is replaced by an
    // object with a left_out member, so the packet shows that something was there and was dropped.
    EXPECT_EQ(packet["project"]["limit_snapshot"]["value"]["budget_usd"], 20);
    EXPECT_TRUE(packet["project"]["evidence_snapshot"]["value"].contains("left_out"));
    Json fields = grounding_fields(packet, PacketFacts{"why?", "custom", 100, std::nullopt, "", ""}, nullptr);
    EXPECT_EQ(fields["selected_project"], "atlas");
    EXPECT_EQ(fields["project_binding_status"], "page_packet_bound");
    EXPECT_EQ(fields["telemetry_class"], "demo_sandbox");
    // The oversized evidence snapshot is still named as a source, since the page did send it. The
    // array is compared in order.
    EXPECT_EQ(fields["context_sources"], Json::array({"page.context", "page.selected_project_limit_snapshot",
                                                      "page.selected_project_evidence_snapshot"}));
    // Here the size limit acts on a member inside the section: the 60000-byte providers value is
    // replaced by its left_out note, while the small total_cost beside it survives. Dropping the
    // whole section would lose a figure that fits.
    ServiceRecords big;
    big.stats = {{"total_cost", 1.5}, {"providers", {{"openai", std::string(60000, 'p')}}}};
    Json bounded = grounding_packet(AppMode::Live, big, Json::object(), 0);
    EXPECT_EQ(bounded["spend"]["value"]["total_cost"], 1.5);
    EXPECT_TRUE(bounded["spend"]["value"]["providers"].contains("left_out"));
    // The question is trimmed before it is placed in the user text; the rule against reading
    // unknown as zero belongs to the system text.
    Prompt p = grounded_prompt(packet, "  why?  ");
    EXPECT_NE(p.user.find("Question: why?"), std::string::npos);
    EXPECT_NE(p.system.find("never treat it as zero"), std::string::npos);
}

// A demo mode's figures are the page's demo engine's, never the service's
// empty store of the mode; live figures are always the service's own.
TEST(Grounding, DemoAnswersStandOnTheDemoFiguresTheWindowShows) {
    ServiceRecords empty_demo;  // what the service reads for a demo mode
    // These zeros are the trap: if a demo packet fell back to them, spend would read as a known
    // $0.
    empty_demo.stats = {{"total_cost", 0.0}, {"total_requests", 0}};
    empty_demo.burn = {{"rpm", 0}};
    empty_demo.settings = {{"budget_limit", 100}};
    ServiceRecords live;
    live.stats = {{"total_cost", 1.5}, {"total_requests", 3}};
    // "internal" is not one of the figures a packet carries, and the loop below checks that it is
    // filtered out of whatever the page sent.
    const Json shown = {{"stats", {{"total_cost", 82.7}, {"total_requests", 412}, {"internal", "x"}}},
                        {"burn", {{"rpm", 7}}},
                        {"settings", {{"budget_limit", 250}}}};
    struct Case {
        const char* name;
        AppMode mode;
        ServiceRecords records;
        Json query;
        const char* source;
        Json cost;  // spend.total_cost, null when the section is unknown
        Json rpm;
        // Unlike cost and rpm, the budget does fall back to the service's own settings in a demo
        // mode: 250 when the page sends one, 100 from the records when it does not.
        Json budget;
    };
    const Case cases[] = {
        {"showcase shows its figures",
         AppMode::Showcase,
         empty_demo,
         {{"demo_snapshot", shown}},
         "page.demo_snapshot",
         82.7,
         7,
         250},
        {"sandbox without its settings",
         AppMode::Sandbox,
         empty_demo,
         {{"demo_snapshot", {{"stats", {{"total_cost", 3.25}}}}}},
         "page.demo_snapshot",
         3.25,
         nullptr,
         100},
        {"no figures sent: unknown, not $0", AppMode::Showcase, empty_demo, Json::object(), "page.demo_snapshot",
         nullptr, nullptr, 100},
        {"live ignores a page's figures",
         AppMode::Live,
         live,
         {{"demo_snapshot", shown}},
         "vexa_service.stats",
         1.5,
         nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json packet = grounding_packet(c.mode, c.records, c.query, 0);
        EXPECT_EQ(packet["spend"]["source"], c.source);
        EXPECT_EQ(packet["spend"]["status"], c.cost.is_null() ? "unknown" : "known");
        const Json& spend = packet["spend"]["value"];
        // The value is null when a section is unknown, and indexing a const null is not allowed in
        // nlohmann::json, hence the is_object() test first. Json() is itself null, so one
        // comparison covers both known and unknown sections.
        EXPECT_EQ(spend.is_object() ? spend["total_cost"] : Json(), c.cost);
        EXPECT_FALSE(spend.is_object() && spend.contains("internal")) << "only the figures a packet carries";
        const Json& burn = packet["burn"]["value"];
        EXPECT_EQ(burn.is_object() ? burn["rpm"] : Json(), c.rpm);
        const Json& limits = packet["limits"]["value"];
        EXPECT_EQ(limits.is_object() ? limits["budget_limit"] : Json(), c.budget);
    }
    // The size limit applies to figures from the page too; here the whole stats object gives way
    // to the left_out note.
    Json big = {{"demo_snapshot", {{"stats", {{"blob", std::string(20000, 'x')}}}}}};
    EXPECT_TRUE(grounding_packet(AppMode::Showcase, empty_demo, big, 0)["spend"]["value"].contains("left_out"));
}

// Records of a mode with one provider and model, as the service reads them.
ServiceRecords known_records() {
    ServiceRecords r;
    // cost_partial is false and every section has data, which the "high" confidence below depends
    // on. The provider and model names here are also what the question's words are matched
    // against.
    r.stats = {{"total_cost", 0.25},
               {"total_requests", 1},
               {"cost_partial", false},
               {"providers", {{"openai", {{"cost", 0.25}, {"models", {{"gpt-4o", {{"requests", 1}}}}}}}}}};
    r.burn = {{"rpm", 1}};
    r.settings = {{"budget_limit", 100}, {"kill_switch_active", false}};
    r.key_readiness = {{"openai", "configured"}, {"anthropic", "missing"}};
    // The message carries a token-like string on purpose, so that a test can check the inspector
    // masks it inside an event.
    r.events = Json::array({{{"ts", "t"}, {"level", "INFO"}, {"class", "proxy"}, {"msg", "Bearer sk-abcdefghijkl"}}});
    return r;
}

TEST(PacketInspector, DescribesThePacketTheModelWasGiven) {
    // The wording drives the analysis below: "Why" makes it an explanation, "OpenAI" matches the
    // provider openai despite its capitals, and "spend" and "budget" ask for the spend and limits
    // sections. No project is selected, so the scope is global.
    Json query = {{"prompt", "Why is my OpenAI gpt-4o spend near the budget?"}, {"current_view", "billing"}};
    Json packet = grounding_packet(AppMode::Live, known_records(), query, 1'700'000'000'000);
    Prompt prompt = grounded_prompt(packet, query["prompt"].get<std::string>());
    const std::size_t bytes = prompt.user.size() + prompt.system.size();
    Json pi = packet_inspector(packet, {query["prompt"], "custom", bytes, 840, "openai", "gpt-4o"}, nullptr);

    EXPECT_EQ(pi["token_estimate"]["prompt_bytes"], bytes);
    // The estimate rounds up, so 401 bytes count as 101 tokens and not 100.
    EXPECT_EQ(pi["token_estimate"]["estimated_tokens"], (bytes + 3) / 4);
    EXPECT_EQ(pi["token_estimate"]["context_pack_bytes"], packet.dump().size());
    EXPECT_EQ(pi["token_estimate"]["estimation_method"], "bytes / 4 heuristic");
    EXPECT_EQ(pi["latency_ms"], 840);
    EXPECT_EQ(pi["packet_family"], "global_control_plane");
    EXPECT_FALSE(pi["packet_label"].get<std::string>().empty());
    EXPECT_EQ(pi["intent_label"], "CUSTOM");

    const Json& qa = pi["question_analysis"];
    EXPECT_EQ(qa["question_type"], "explanation");
    EXPECT_EQ(qa["scope"], "global");
    EXPECT_EQ(qa["matched_providers"], Json::array({"openai"}));
    EXPECT_EQ(qa["matched_models"], Json::array({"gpt-4o"}));
    EXPECT_EQ(qa["evidence_terms"], Json::array({"spend", "limits"}));

    const Json& cc = pi["coverage_contract"];
    // The required sections come in another order than the evidence terms above, and arrays
    // compare element by element, so both orders are fixed by this test.
    EXPECT_EQ(cc["required_present"], Json::array({"limits", "spend"}));
    EXPECT_EQ(cc["required_missing"], Json::array());
    EXPECT_EQ(cc["confidence_level"], "high");
    EXPECT_GT(cc["token_budget"].get<int>(), 0);
    EXPECT_TRUE(pi["comparison"].is_null()) << "no previous request";

    // The pack keeps the structure and masks what looks like a secret.
    const Json& pack = pi["redacted_context_pack"];
    EXPECT_EQ(pack["spend"]["value"]["total_cost"], 0.25);
    EXPECT_EQ(pack["events"]["value"][0]["msg"].get<std::string>().find("abcdefghijkl"), std::string::npos);
}

TEST(PacketInspector, MissingEvidenceLowersTheConfidenceAndSaysWhy) {
    struct Case {
        const char* name;
        ServiceRecords records;
        Json query;
        const char* level;
        const char* missing;  // a required section reported missing, or ""
    };
    // A copy of the complete records with one flag changed, so a drop from high to medium can only
    // come from the partial costs.
    ServiceRecords partial = known_records();
    partial.stats["cost_partial"] = true;
    const Case cases[] = {
        {"no statistics", ServiceRecords{}, {{"prompt", "How much did I spend?"}}, "low", "spend"},
        {"no project packet",
         known_records(),
         {{"prompt", "What is my spend?"}, {"selected_project", "atlas"}},
         "low",
         "project_limit_snapshot"},
        {"partial costs", partial, {{"prompt", "What is my spend?"}}, "medium", ""},
        {"page packet too large",
         known_records(),
         {{"prompt", "What is my spend?"},
          {"selected_project", "atlas"},
          {"selected_project_limit_snapshot", {{"budget_usd", 20}}},
          {"selected_project_evidence_snapshot", {{"blob", std::string(20000, 'x')}}}},
         "medium",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json packet = grounding_packet(AppMode::Live, c.records, c.query, 0);
        Json cc = packet_inspector(packet, {c.query["prompt"], "custom", 400, std::nullopt, "", ""},
                                   nullptr)["coverage_contract"];
        EXPECT_EQ(cc["confidence_level"], c.level);
        bool instructed = false;
        // A required section that is missing must add a note addressed to the model, recognised by
        // this prefix. Cases that only reach medium must have none.
        for (const Json& n : cc["confidence_notes"]) instructed |= n.get<std::string>().starts_with("INSTRUCTION:");
        // missing is never a null pointer; its first character is zero exactly when the string is
        // empty, which stands for no required section missing.
        EXPECT_EQ(instructed, *c.missing != 0);
        if (*c.missing) {
            EXPECT_EQ(cc["required_missing"], Json::array({c.missing}));
            EXPECT_FALSE(cc["missing_reasons"][c.missing].get<std::string>().empty());
        }
    }
    // The page did send this snapshot, but it was too large to include. It is therefore listed as
    // requested but unavailable, and the limit snapshot, which was not sent at all, does not
    // appear in that list.
    Json big = {{"prompt", "spend?"},
                {"selected_project", "atlas"},
                {"selected_project_evidence_snapshot", {{"blob", std::string(20000, 'x')}}}};
    Json packet = grounding_packet(AppMode::Live, known_records(), big, 0);
    Json cc = packet_inspector(packet, {"spend?", "custom", 400, std::nullopt, "", ""}, nullptr)["coverage_contract"];
    EXPECT_EQ(cc["requested_but_unavailable"], Json::array({"project_evidence_snapshot"}));
}

TEST(PacketInspector, ComparesWithTheModesPreviousRequest) {
    Json first_query = {{"prompt", "What is my spend?"}};
    // The first packet is built from empty records, so its spend is unknown. The second asks the
    // same question with full records, which is why spend must show up as an added section.
    Json first_packet = grounding_packet(AppMode::Live, ServiceRecords{}, first_query, 1'000);
    Json first = packet_inspector(first_packet, {"What is my spend?", "custom", 400, 10, "openai", "gpt-4o"}, nullptr);
    PacketHistory history;
    EXPECT_TRUE(history.last(AppMode::Live).is_null());
    // The provider and model are passed separately from the inspector's result; the
    // provider_changed and model_changed checks need them kept with the request.
    history.keep(AppMode::Live, comparison_basis(first, "openai", "gpt-4o"));
    EXPECT_TRUE(history.last(AppMode::Sandbox).is_null()) << "each mode has its own";

    Json second_packet = grounding_packet(AppMode::Live, known_records(), first_query, 2'000);
    Json second = packet_inspector(second_packet,
                                   {"What is my spend?", "suggest-limits", 1000, 10, "anthropic", "claude-sonnet-4-5"},
                                   history.last(AppMode::Live));
    const Json& c = second["comparison"];
    ASSERT_TRUE(c.is_object());
    EXPECT_EQ(c["previous_intent"], "custom");
    EXPECT_EQ(c["previous_packet_family"], "global_control_plane");
    EXPECT_EQ(c["previous_timestamp"], first["generated_at"]);
    // 1000 prompt bytes make 250 tokens and the first request's 400 make 100, so the difference is
    // 150, counted as new minus old.
    EXPECT_EQ(c["token_delta"], 250 - 100);
    EXPECT_EQ(c["intent_changed"], true);
    EXPECT_EQ(c["provider_changed"], true);
    EXPECT_EQ(c["model_changed"], true);
    EXPECT_EQ(c["family_changed"], false);
    EXPECT_NE(std::find(c["sections_added"].begin(), c["sections_added"].end(), "spend"), c["sections_added"].end());
    EXPECT_EQ(c["sections_removed"], Json::array());
}

TEST(ServiceAccount, TheAssertionIsAnRs256TokenRequestTheKeyVerifies) {
    AdcFile adc;
    adc.type = "service_account";
    adc.client_email = "bot@proj-1.iam.gserviceaccount.com";
    adc.private_key = test::fresh_rsa_pem();
    auto jwt = service_account_assertion(adc, "https://oauth2.example/token", 1'700'000'000);
    ASSERT_TRUE(jwt) << jwt.error().message;
    // A signed token has three parts joined by two dots. The first and last dot must differ, which
    // also rules out a text with no dot, where both searches return npos.
    std::size_t a = jwt->find('.'), b = jwt->rfind('.');
    ASSERT_NE(a, b);
    Json head = Json::parse(*base64url_decode(jwt->substr(0, a)));
    Json claims = Json::parse(*base64url_decode(jwt->substr(a + 1, b - a - 1)));
    EXPECT_EQ(head["alg"], "RS256");
    EXPECT_EQ(claims["iss"], adc.client_email);
    EXPECT_EQ(claims["aud"], "https://oauth2.example/token");
    // Both claims are in seconds, so the assertion is valid for one hour.
    EXPECT_EQ(claims["exp"].get<std::int64_t>() - claims["iat"].get<std::int64_t>(), 3600);
    // The signature verifies under the key's public half.
    BIO* bio = BIO_new_mem_buf(adc.private_key.data(), static_cast<int>(adc.private_key.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    std::string sig = *base64url_decode(jwt->substr(b + 1));
    // The signature covers the encoded header and claims with the dot between them, exactly as
    // sent. Encoding the parsed JSON again could change the bytes and break the check.
    std::string input = jwt->substr(0, b);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ASSERT_EQ(EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key), 1);
    // Returns 1 only when the signature matches; 0 and negative values both mean failure, so the
    // result is compared with 1 and not tested for being nonzero.
    EXPECT_EQ(EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                               reinterpret_cast<const unsigned char*>(input.data()), input.size()),
              1);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    BIO_free(bio);
    // The BIO reads the string's own memory without copying it, so the key may be overwritten only
    // now that the BIO is freed. An unreadable key must come back as an error.
    adc.private_key = "not a key";
    EXPECT_FALSE(service_account_assertion(adc, "aud", 1));
}

}  // namespace
}  // namespace vexa::service::assistant
