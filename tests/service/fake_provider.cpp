/*
 * Plays an upstream provider that gives fixed answers, so a proxy in front of it can be checked
 * for the bytes it forwards and the tokens it counts. The stream bodies are built as literal text,
 * and the routes send either one of these or a JSON answer. Each route first notes the request,
 * replacing what was kept from the one before, and then picks its answer from the body and, for
 * chat, from x-fake headers. The getters read the kept values under the same mutex the handlers
 * write them with.
 */
#include "service/fake_provider.hpp"

#include <chrono>

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"
#include "support/http_peer.hpp"

namespace vexa::test {

using Json = nlohmann::json;

// The text adds up to "Hello é", with the é sent as a JSON escape so the stream is pure ASCII. The
// comment line between events must be skipped by a reader. Usage comes in a last chunk without
// choices: 1,000 prompt tokens, 200 of them cached, and 500 output tokens.
std::string fake_chat_stream_body() {
    return "data: "
           "{\"id\":\"c1\",\"object\":\"chat.completion.chunk\",\"model\":\"gpt-4o\",\"choices\":[{\"index\":0,"
           "\"delta\":{\"content\":\"Hel\"}}]}\n\n"
           "data: "
           "{\"id\":\"c1\",\"object\":\"chat.completion.chunk\",\"model\":\"gpt-4o\",\"choices\":[{\"index\":0,"
           "\"delta\":{\"content\":\"lo \\u00e9\"}}]}\n\n"
           ": keep-alive comment\n\n"
           "data: {\"id\":\"c1\",\"object\":\"chat.completion.chunk\",\"model\":\"gpt-4o\",\"choices\":[],"
           "\"usage\":{\"prompt_tokens\":1000,\"completion_tokens\":500,\"prompt_tokens_details\":{\"cached_tokens\":"
           "200}}}\n\n"
           "data: [DONE]\n\n";
}

// Swaps the six characters of the escape for the single byte 0xC3, the first half of é in UTF-8
// (C3 A9), so the body gets five bytes shorter. This depends on the escape being in the stream
// above: without it find() returns npos and replace() throws.
std::string fake_chat_stream_body_with_stray_byte() {
    std::string body = fake_chat_stream_body();
    const std::string_view e_acute = "\\u00e9";
    return body.replace(body.find(e_acute), e_acute.size(), "\xC3");
}

// Written out by hand because dump() throws on text that is not UTF-8. The k can follow \xFF
// directly since it is not a hex digit; a letter from a to f would be read as part of the escape.
std::string fake_chat_body_with_stray_byte() {
    return "{\"id\":\"c2\",\"object\":\"chat.completion\",\"model\":\"gpt-4o-2024-08-06\",\"choices\":[{\"index\":0,"
           "\"message\":{\"role\":\"assistant\",\"content\":\"o\xFFk\"}}],\"usage\":{\"prompt_tokens\":1000,"
           "\"completion_tokens\":500,\"prompt_tokens_details\":{\"cached_tokens\":200}}}";
}

// Lines end in CRLF here, unlike the other streams. The counts are running totals, so the last
// chunk holds: 40 prompt + 10 answer + 5 thinking = 55. There is no end marker beyond the
// finishReason.
std::string fake_gemini_stream_body() {
    return "data: {\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"Hel\"}],\"role\":\"model\"}}],"
           "\"usageMetadata\":{\"promptTokenCount\":40,\"candidatesTokenCount\":2},\"modelVersion\":\"gemini-2.5-"
           "flash\"}\r\n\r\n"
           "data: "
           "{\"candidates\":[{\"content\":{\"parts\":[{\"text\":\"lo\"}],\"role\":\"model\"},\"finishReason\":\"STOP\"}"
           "],"
           "\"usageMetadata\":{\"promptTokenCount\":40,\"candidatesTokenCount\":10,\"thoughtsTokenCount\":5,"
           "\"totalTokenCount\":55},"
           "\"modelVersion\":\"gemini-2.5-flash\"}\r\n\r\n";
}

// Usage is spread over two events: input and cache counts come in message_start, the final output
// count in message_delta. The 20 there replaces the early 1. The 50 cache reads are counted beside
// the 100 input tokens, not within them.
std::string fake_messages_stream_body() {
    return "event: message_start\n"
           "data: "
           "{\"type\":\"message_start\",\"message\":{\"model\":\"claude-sonnet-4-5\",\"usage\":{\"input_tokens\":100,"
           "\"cache_read_input_tokens\":50,\"cache_creation_input_tokens\":0,\"output_tokens\":1}}}\n\n"
           "event: content_block_delta\n"
           "data: "
           "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"Hi\"}}\n\n"
           "event: message_delta\n"
           "data: "
           "{\"type\":\"message_delta\",\"delta\":{\"stop_reason\":\"end_turn\"},\"usage\":{\"output_tokens\":20}}\n\n"
           "event: message_stop\n"
           "data: {\"type\":\"message_stop\"}\n\n";
}

namespace {

// Sends the stream in pieces that split lines and events, as networks do.
void stream_in_pieces(PeerAnswer& res, std::string body) {
    // The short pause between pieces makes it likely that the client sees them as separate reads,
    // so parsing across a cut is exercised.
    res.stream_chunked("text/event-stream", [body = std::move(body)](PieceSink& sink) {
        for (std::size_t at = 0; at < body.size(); at += 37) {
            if (!sink.write(std::string_view(body).substr(at, 37))) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    });
}

// Only an integer counts: a missing max_tokens, "10" or 1.5 gives the fallback. contains() must
// come first, as operator[] on a const object needs the key to exist.
std::int64_t asked_output(const Json& body, std::int64_t fallback) {
    if (body.contains("max_tokens") && body["max_tokens"].is_number_integer())
        return body["max_tokens"].get<std::int64_t>();
    return fallback;
}

}  // namespace

// Routes and the arrival hook are set before the start, so no request can come in ahead of them. A
// failed start throws, and no half-working provider is left to the test.
FakeProvider::FakeProvider() : server_(std::make_unique<HttpPeer>()) {
    // Target, body and headers change under one lock and so belong to the same request. The
    // headers are cleared first, or names sent only by an earlier request would linger.
    auto note = [this](const PeerRequest& req) {
        std::lock_guard lock(mu_);
        last_target_ = req.target;
        last_body_ = req.body;
        last_headers_.clear();
        for (const auto& [k, v] : req.headers) {
            last_headers_[ascii_lowercase(k)] = v;
        }
        ++seen_;
    };
    server_->post("/v1/chat/completions", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        // Parsing does not throw. A body that is not a JSON object fails the is_object() tests
        // below and gets the plain answer with the default usage.
        Json body = Json::parse(req.body, nullptr, false);
        // Chosen by header, so the request body stays an ordinary one. It applies to streamed and
        // plain answers alike.
        const bool stray = req.has_header("x-fake-stray-byte");
        if (body.is_object() && body.contains("stream") && body["stream"] == true)
            return stream_in_pieces(res, stray ? fake_chat_stream_body_with_stray_byte() : fake_chat_stream_body());
        // Streamed and stray-byte answers have returned by now, so the usage, delay and status
        // headers below act only on the ordinary plain answer.
        if (stray) return res.set_body(fake_chat_body_with_stray_byte(), "application/json");
        // With max_tokens the answer uses exactly that many, with 10 input
        // tokens: the cost is then known before the call (budget tests).
        bool sized = body.is_object() && body.contains("max_tokens");
        // With max_tokens 250 the answer reports 10 prompt and 250 completion tokens. A max_tokens
        // that is not an integer counts as 0.
        Json usage = sized ? Json{{"prompt_tokens", 10}, {"completion_tokens", asked_output(body, 0)}}
                           : Json{{"prompt_tokens", 1000},
                                  {"completion_tokens", 500},
                                  {"prompt_tokens_details", {{"cached_tokens", 200}}}};
        // A test may name the usage reported (any JSON, absurd counts
        // included) and hold the answer back a while.
        if (req.has_header("x-fake-usage")) usage = Json::parse(req.header("x-fake-usage"), nullptr, false);
        // The request was noted before this wait, so a test can see it in requests_seen() while
        // the answer is still held back. The wait also comes before the status check, so a delay
        // of 200 with status 503 fails after 200 ms.
        if (req.has_header("x-fake-delay-ms"))
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.header("x-fake-delay-ms"))));
        // A test may also make the call fail with a status of its choice.
        if (req.has_header("x-fake-status")) {
            // The failure body has no usage, so a usage header sent along with a status has no
            // effect.
            res.status = std::stoi(req.header("x-fake-status"));
            res.set_body(Json{{"error", {{"message", "fake upstream failure"}, {"type", "server_error"}}}}.dump(),
                         "application/json");
            return;
        }
        // The model is a dated name whatever the request asked for, while the streamed answer says
        // plain gpt-4o, so code that looks up prices meets both forms.
        res.set_body(
            Json{{"id", "c2"},
                 {"object", "chat.completion"},
                 {"model", "gpt-4o-2024-08-06"},
                 {"choices", Json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "ok"}}}}})},
                 {"usage", usage}}
                .dump(),
            "application/json");
    });
    // Reports input tokens only, with no completion count, and an empty data array: this route is
    // for usage, not for vectors.
    server_->post("/v1/embeddings", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        res.set_body(Json{{"object", "list"},
                          {"data", Json::array()},
                          {"model", "vexa-test-embedder"},
                          {"usage", {{"prompt_tokens", 8}, {"total_tokens", 8}}}}
                         .dump(),
                     "application/json");
    });
    server_->post("/v1/messages", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        Json body = Json::parse(req.body, nullptr, false);
        if (body.is_object() && body.contains("stream") && body["stream"] == true)
            return stream_in_pieces(res, fake_messages_stream_body());
        // The same totals as the streamed answer, 100 input, 50 cached and 20 output, so both
        // forms should lead to the same cost.
        res.set_body(Json{{"id", "m1"},
                          {"type", "message"},
                          {"model", "claude-sonnet-4-5"},
                          {"content", Json::array({{{"type", "text"}, {"text", "Hi"}}})},
                          {"usage", {{"input_tokens", 100}, {"cache_read_input_tokens", 50}, {"output_tokens", 20}}}}
                         .dump(),
                     "application/json");
    });
    // Google names the model in the path and streams server-sent events with alt=sse.
    server_->post(R"(/v1beta/models/([^:/]+):(generateContent|streamGenerateContent))", [note](const PeerRequest& req,
                                                                                               PeerAnswer& res) {
        note(req);
        // For /v1beta/models/gemini-2.5-flash:generateContent, group 1 is the model and group 2
        // the method. The method alone decides on streaming; the body is not looked at.
        if (req.matches[2] == "streamGenerateContent") return stream_in_pieces(res, fake_gemini_stream_body());
        // The counts equal the last chunk of the stream. The model is echoed from the path here,
        // while the stream names gemini-2.5-flash for any model.
        res.set_body(
            Json{{"candidates",
                  Json::array({{{"content", {{"parts", Json::array({{{"text", "ok"}}})}, {"role", "model"}}}}})},
                 {"usageMetadata",
                  {{"promptTokenCount", 40},
                   {"candidatesTokenCount", 10},
                   {"thoughtsTokenCount", 5},
                   {"totalTokenCount", 55}}},
                 {"modelVersion", req.matches[1]}}
                .dump(),
            "application/json");
    });
    // Kept apart from seen_, which rises only inside a route. A gap between the two counts points
    // to calls on paths that have no route.
    server_->on_arrival([this](const PeerRequest&) { ++arrived_; });
    auto started = server_->start();
    if (!started) throw std::runtime_error(started.error().message);
    port_ = server_->port();
}

// The server is stopped while the mutex and kept values still exist. They are declared after
// server_, so they would otherwise be destroyed before it.
FakeProvider::~FakeProvider() { server_->stop(); }

// Each getter locks on its own, so two calls in a row can describe different requests if another
// one arrives in between. Before the first request the result is empty.
std::string FakeProvider::last_body() const {
    std::lock_guard lock(mu_);
    return last_body_;
}

std::string FakeProvider::last_target() const {
    std::lock_guard lock(mu_);
    return last_target_;
}

// Look names up in lower case, as they are stored that way.
std::map<std::string, std::string> FakeProvider::last_headers() const {
    std::lock_guard lock(mu_);
    return last_headers_;
}

}  // namespace vexa::test
