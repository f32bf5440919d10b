/*
 * Answers model calls over HTTP with canned text and token counts, so the code under test meets
 * real wire formats without a network. The constructor builds a few shared lambdas, hands copies
 * of them to the routes, and starts the server last. A model route notes the request, lets the
 * behaviour set by the test take over the answer, and otherwise replies whole or streamed with the
 * same text. Server threads write the request log while the test reads it, so both sides take the
 * mutex; the behaviour and the counter are atomics.
 */
#include "service/fake_models.hpp"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"
#include "support/http_peer.hpp"

namespace vexa::test {

using Json = nlohmann::json;

namespace {

// Sends the body in pieces that split lines and events, as networks do.
void in_pieces(PeerAnswer& res, const char* type, std::string body) {
    // The closure owns the body, so the writer does not depend on the handler's locals.
    res.stream_chunked(type, [body = std::move(body)](PieceSink& sink) {
        // A 50-byte body goes out as 23, 23 and 4 bytes, since substr shortens the last piece. A
        // failed write ends the stream early.
        for (std::size_t at = 0; at < body.size(); at += 23)
            if (!sink.write(std::string_view(body).substr(at, 23))) return false;
        return true;
    });
}

// Each event is one data line and a blank line. dump() without an indent escapes newlines inside
// strings, so the line break in the answer text cannot split an event. Only the chat route asks
// for the closing [DONE].
std::string sse(const std::vector<Json>& events, bool done_marker) {
    std::string out;
    for (const Json& e : events) out += "data: " + e.dump() + "\n\n";
    if (done_marker) out += "data: [DONE]\n\n";
    return out;
}

// The answer text names the lane, so a test sees which fake answered.
std::string answer_text(const std::string& lane) {
    // The fixed words alone are longer than 20 characters, which the Gemini lambda relies on when
    // it cuts the text at 20.
    return "Summary: " + lane + " says spend is unknown.\nRecommended next step: add a budget.";
}

}  // namespace

// The lambdas are captured by copy because they are locals of this constructor, while the handlers
// run long after it returns. They hold this, so the object must stay where it was built.
FakeModels::FakeModels() : server_(std::make_unique<HttpPeer>()) {
    auto note = [this](const PeerRequest& req) {
        // The record is filled before the lock is taken, which keeps the locked part short. If two
        // header names differ only in case, the later one wins.
        Seen s{req.method, req.path, req.target, req.body, {}};
        for (const auto& [k, v] : req.headers) s.headers[ascii_lowercase(k)] = v;
        std::lock_guard lock(mu_);
        seen_.push_back(std::move(s));
        // Counted after the push and under the same lock, so a test that reads n from requests()
        // finds at least n entries in seen().
        ++requests_;
    };
    // The failing behaviours, shared by every model call; true when answered.
    auto misbehave = [this](PeerAnswer& res) {
        // Streamed and Plain reach the default and return false, which tells the route to write
        // its normal answer.
        switch (behaviour_.load()) {
            case Behaviour::Fail500:
                res.status = 500;
                res.set_body(
                    Json{{"error",
                          {{"message", std::string("upstream rejected Authorization: Bearer ") + kQuotedToken}}}}
                        .dump(),
                    "application/json");
                return true;
            case Behaviour::Redirect:
                // The target is a route on this same server that records its calls, so a client
                // that follows the redirect shows up in seen().
                res.status = 302;
                res.set_header("Location", "/redirected-here");
                return true;
            case Behaviour::Stall:
                // The client gets the response head and an SSE comment, then silence for up to
                // three seconds. Returning false ends the stream as failed, not as complete.
                res.stream_chunked("text/event-stream", [this](PieceSink& sink) {
                    sink.write(": waiting\n\n");
                    server_->hold_until_stopping(std::chrono::seconds(3));
                    return false;
                });
                return true;
            case Behaviour::Huge:
                // 262,144 spaces come before the only line break, so a reader that buffers until a
                // newline must hold them all. The content type is NDJSON on every route that gets
                // here.
                in_pieces(res, "application/x-ndjson",
                          std::string(256 * 1024, ' ') + "{\"response\":\"late\",\"done\":true}\n");
                return true;
            default: return false;
        }
    };
    auto plain = [this] { return behaviour_.load() == Behaviour::Plain; };

    // The two listing routes skip misbehave, so models can still be listed while model calls fail.
    // The size does not fit in 32 bits.
    server_->get("/api/tags", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        res.set_body(Json{{"models", Json::array({{{"name", "llama3.1:8b"}, {"size", 4'700'000'000LL}}})}}.dump(),
                     "application/json");
    });
    server_->post("/api/generate", [=](const PeerRequest& req, PeerAnswer& res) {
        // Noted before misbehave, so failed and stalled calls are in the log too.
        note(req);
        if (misbehave(res)) return;
        std::string text = answer_text("ollama");
        if (plain()) {
            res.set_body(Json{{"model", "llama3.1:8b"}, {"response", text}, {"done", true}, {"eval_count", 9}}.dump(),
                         "application/json");
            return;
        }
        std::string body;
        // The text for "ollama" has 75 characters, which gives eight lines, the last holding
        // "dget.".
        for (std::size_t at = 0; at < text.size(); at += 10)
            body += Json{{"model", "llama3.1:8b"}, {"response", text.substr(at, 10)}, {"done", false}}.dump() + "\n";
        // The closing line has no text and is the only one with counts: 30 prompt and 9 output
        // tokens.
        body += Json{{"model", "llama3.1:8b"},
                     {"response", ""},
                     {"done", true},
                     {"prompt_eval_count", 30},
                     {"eval_count", 9}}
                    .dump() +
                "\n";
        in_pieces(res, "application/x-ndjson", body);
    });
    server_->get("/v1/models", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        res.set_body(Json{{"data", Json::array({{{"id", "qwen2.5-7b-instruct"}, {"owned_by", "local"}}})}}.dump(),
                     "application/json");
    });
    server_->post("/v1/chat/completions", [=](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        if (misbehave(res)) return;
        Json body = Json::parse(req.body, nullptr, false);
        std::string model = body.value("model", "");
        // The free router answers with the model it chose.
        std::string served = model == "openrouter/free" ? "meta-llama/llama-3.3-70b-instruct:free" : model;
        // Uses the model asked for, not the one served: a call for openrouter/free says so in its
        // text while the model field names the Llama model.
        std::string text = answer_text("chat " + model);
        if (plain()) {
            res.set_body(Json{{"model", served},
                              {"choices", Json::array({{{"message", {{"role", "assistant"}, {"content", text}}},
                                                        {"finish_reason", "stop"}}})},
                              {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 1000}}}}
                             .dump(),
                         "application/json");
            return;
        }
        std::vector<Json> events;
        // For gpt-4o the text has 80 characters, so it takes seven events, the last with 8
        // characters.
        for (std::size_t at = 0; at < text.size(); at += 12)
            events.push_back(
                {{"model", served}, {"choices", Json::array({{{"delta", {{"content", text.substr(at, 12)}}}}})}});
        // Usage comes in an event of its own with an empty choices array, so a reader must not
        // assume a first choice exists.
        events.push_back({{"model", served},
                          {"choices", Json::array()},
                          {"usage", {{"prompt_tokens", 40}, {"completion_tokens", 1000}}}});
        in_pieces(res, "text/event-stream", sse(events, true));
    });
    server_->post("/v1/messages", [=](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        if (misbehave(res)) return;
        std::string model = Json::parse(req.body, nullptr, false).value("model", "");
        std::string text = answer_text("anthropic");
        if (plain()) {
            res.set_body(Json{{"type", "message"},
                              {"model", model},
                              {"content", Json::array({{{"type", "text"}, {"text", text}}})},
                              {"stop_reason", "end_turn"},
                              {"usage", {{"input_tokens", 50}, {"output_tokens", 14}}}}
                             .dump(),
                         "application/json");
            return;
        }
        // The opening event already reports 1 output token and the later message_delta reports 14.
        // The later figure is the running total and replaces the first; adding them would give 15,
        // against 14 in the plain answer.
        std::vector<Json> events = {
            {{"type", "message_start"},
             {"message",
              {{"type", "message"}, {"model", model}, {"usage", {{"input_tokens", 50}, {"output_tokens", 1}}}}}}};
        for (std::size_t at = 0; at < text.size(); at += 9)
            events.push_back(
                {{"type", "content_block_delta"}, {"delta", {{"type", "text_delta"}, {"text", text.substr(at, 9)}}}});
        events.push_back({{"type", "message_delta"}, {"usage", {{"output_tokens", 14}}}});
        events.push_back({{"type", "message_stop"}});
        // No [DONE] here: message_stop is the end. The events carry no event: line, so their type
        // is found only in the JSON.
        in_pieces(res, "text/event-stream", sse(events, false));
    });
    // Shared by the AI Studio and Vertex routes, which differ in path, lane name and the token
    // check.
    auto gemini = [=](const PeerRequest& req, PeerAnswer& res, const std::string& lane) {
        note(req);
        if (misbehave(res)) return;
        std::string text = answer_text(lane);
        // Only this last chunk has usage. Answer and thinking tokens are counted apart, 16 + 24 =
        // 40 output, and 20 of the 60 prompt tokens are the cached ones.
        Json last = {{"candidates", Json::array({{{"content", {{"parts", Json::array({{{"text", text.substr(20)}}})}}},
                                                  {"finishReason", "STOP"}}})},
                     // A thinking model's answer, its prompt partly read from a cache.
                     {"usageMetadata",
                      {{"promptTokenCount", 60},
                       {"candidatesTokenCount", 16},
                       {"thoughtsTokenCount", 24},
                       {"cachedContentTokenCount", 20}}},
                     {"modelVersion", "gemini-2.5-flash"}};
        // The cut ignores word ends: for "gemini studio" this chunk ends in "stud" and the next
        // begins with "io".
        Json first = {
            {"candidates", Json::array({{{"content", {{"parts", Json::array({{{"text", text.substr(0, 20)}}})}}}}})}};
        if (plain()) {
            // Both chunks in one JSON array, the form this method has when server-sent events are
            // not asked for.
            res.set_body(Json::array({first, last}).dump(), "application/json");
            return;
        }
        in_pieces(res, "text/event-stream", sse({first, last}, false));
    };
    server_->post(R"(/v1beta/models/([^/]+):streamGenerateContent)",
                  [gemini](const PeerRequest& req, PeerAnswer& res) { gemini(req, res, "gemini studio"); });
    server_->post(R"(/v1/projects/([^/]+)/locations/([^/]+)/publishers/google/models/([^/]+):streamGenerateContent)",
                  [gemini](const PeerRequest& req, PeerAnswer& res) {
                      // Checked ahead of the shared lambda, so the token must match under every
                      // behaviour, even the failing ones.
                      if (req.header("Authorization") != std::string("Bearer ") + kFakeAccessToken) {
                          res.status = 401;
                          return;
                      }
                      gemini(req, res, "vertex");
                  });
    server_->post("/token", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        // A user's refresh token, or a service account's three-part signed assertion.
        const std::string grant = req.param("grant_type");
        const std::string assertion = req.param("assertion");
        // Only the shape of the grant is checked. A refresh token must not be empty; an assertion
        // needs exactly two dots, as in a.b.c, and its signature is not verified.
        bool user = grant == "refresh_token" && !req.param("refresh_token").empty();
        bool account = grant == "urn:ietf:params:oauth:grant-type:jwt-bearer" &&
                       std::count(assertion.begin(), assertion.end(), '.') == 2;
        if (!user && !account) {
            res.status = 400;
            res.set_body(R"({"error":"invalid_grant"})", "application/json");
            return;
        }
        // This is the same token the Vertex route demands, so a client has to carry it over from
        // here.
        res.set_body(Json{{"access_token", kFakeAccessToken}, {"expires_in", 3600}}.dump(), "application/json");
    });
    // Registered for GET and POST because clients differ in whether they keep the method when they
    // follow a 302.
    server_->get("/redirected-here", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        res.set_body("{}", "application/json");
    });
    server_->post("/redirected-here", [note](const PeerRequest& req, PeerAnswer& res) {
        note(req);
        res.set_body("{}", "application/json");
    });
    // Started after all routes are in place, and the port is read only once the start has
    // succeeded, since base() builds its address from it.
    auto started = server_->start();
    if (!started) throw std::runtime_error(started.error().message);
    port_ = server_->port();
}

// Handlers use the mutex and the log, which are declared after server_ and so destroyed before it.
// Stopping here keeps a late request from touching them.
FakeModels::~FakeModels() { server_->stop(); }

// Returns a copy made under the lock, so the test can walk it while requests still arrive.
std::vector<FakeModels::Seen> FakeModels::seen() const {
    std::lock_guard lock(mu_);
    return seen_;
}

// Before the first request this is an empty record, not an error.
FakeModels::Seen FakeModels::last() const {
    std::lock_guard lock(mu_);
    return seen_.empty() ? Seen{} : seen_.back();
}

}  // namespace vexa::test
