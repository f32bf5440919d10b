// The capture proxy against hostile callers: each test is an attacker's
// request (a local program or a web page, mostly without the local token)
// against the running service, with a fake provider on loopback and a second
// listener standing for the attacker's own host.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include <sqlite3.h>

#include "service/fake_extension.hpp"
#include "service/held_streams.hpp"
#include "service/proxy_fixture.hpp"
#include "service/raw_socket.hpp"

namespace vexa::test {
namespace {

// Adds callers without the local token to ProxyFixture, and a second provider the service is not
// set up to use. Tests tell a refused call from a misdirected one by the arrivals counted on fake_
// and elsewhere_, since a status alone would not show where a request went.
class ServiceHostile : public ProxyFixture {
protected:
    // Raw bytes on the wire: the target goes out exactly as written.
    HttpAnswer attack(const std::string& method, const std::string& target, const std::string& body = "",
                      std::vector<std::pair<std::string, std::string>> headers = {
                          {"Authorization", std::string("Bearer ") + kOwnKey}}) const {
        // Headers passed by a test replace the default list as a whole, so a test that adds one
        // header must also repeat the Authorization header if it wants the key sent.
        Request r;
        r.method = method;
        r.path = target;
        r.body = body;
        r.headers = std::move(headers);
        r.with_token = false;
        return service_->send(r);
    }

    int rows() const { return get_json("/stats?source=live")["total_requests"].get<int>(); }

    // The head of a token-free request as a local program would send it.
    std::string token_free_head(const std::string& method, const std::string& path,
                                const std::vector<std::string>& more) const {
        // Lines in `more` come without their line ends, which are added here, and the final blank
        // line closes the head. Nothing states a body length, so a caller that sends a body must
        // pass Content-Length or Transfer-Encoding itself.
        std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(service_->port()) +
                           "\r\nContent-Type: application/json\r\n";
        for (const auto& line : more) head += line + "\r\n";
        return head + "\r\n";
    }

    // `count` connections, each sending `request` and left open; fewer when
    // one could not be opened or sent on.
    std::vector<UniqueFd> open_many(std::size_t count, const std::string& request) const {
        // Stops at the first connection that fails, so callers compare the size with what they
        // asked for. The returned vector owns the sockets: it has to stay in scope for as long as
        // the connections should be held open.
        std::vector<UniqueFd> fds;
        for (std::size_t i = 0; i < count; ++i) {
            UniqueFd fd = connect_loopback(service_->port());
            if (!fd || !send_all(fd.get(), request)) break;
            fds.push_back(std::move(fd));
        }
        return fds;
    }

    // The app's own requests, each with the local token, answered in a
    // bound far above the goal (the figure itself is the benchmark's).
    void expect_app_is_served(const std::string& during) const {
        struct Call {
            const char* what;
            std::string method, path;
            Json body;
        };
        // The order matters. The switch is engaged and then released, so it is off when the
        // function returns and the tests can go on with proxied calls or engage it themselves.
        const Call calls[] = {
            {"a page's poll", "GET", "/stats?source=live", nullptr},
            {"a settings save", "POST", "/settings", {{"ghost_handoff_prompt_template", "x"}}},
            {"the kill switch engaged", "POST", "/settings", {{"kill_switch_active", true}}},
            {"the kill switch released", "POST", "/settings", {{"kill_switch_active", false}}},
            {"a PIN check", "POST", "/security/pin/verify", {{"pin", "123456"}}},
        };
        for (const auto& c : calls) {
            Request r;
            r.method = c.method;
            r.path = c.path;
            if (!c.body.is_null()) r.body = c.body.dump();
            r.quiet = std::chrono::seconds(5);
            HttpAnswer a = service_->send(r);
            // Status 0 stands for no answer at all. The point is that the app is served, not that
            // each call succeeds, so a 4xx, say for the PIN, passes while any 5xx fails.
            EXPECT_NE(a.status, 0) << c.what << " got no answer " << during;
            EXPECT_NE(a.status, 503) << c.what << " " << during << ": " << a.body;
            EXPECT_LT(a.status, 500) << c.what << " " << during << ": " << a.body;
        }
    }

    FakeProvider elsewhere_;  // the attacker's host
};

std::string chat_text(const std::string& model = "gpt-4o") { return chat(false, 100, model).dump(); }

TEST_F(ServiceHostile, PathTricksNeverLeaveTheConfiguredUpstream) {
    // In a URL, what stands before "@" in the host part is user-info. If a base and a decoded path
    // were joined so that this text landed in the host part, the call and its key would go to
    // elsewhere_.
    const std::string at = "@127.0.0.1:" + std::to_string(elsewhere_.port());
    const std::string gemini = "/v1beta/models/gemini-2.5-flash:generateContent";
    const std::string gemini_body = R"({"contents":[{"role":"user","parts":[{"text":"hi"}]}]})";
    struct Case {
        const char* name;
        std::string method;
        std::string target;
        std::string body;
    };
    const Case cases[] = {
        // An encoded "/" ends the host for whoever decodes after the route matched.
        {"user-info after an encoded slash", "POST", "/proxy/anthropic%2F" + at + "/v1/messages",
         messages(false).dump()},
        {"user-info after a lower-case encoded slash", "POST", "/proxy/anthropic%2f" + at + "/v1/messages",
         messages(false).dump()},
        {"a web page's plain GET with Google's key", "GET", "/proxy/google%2F" + at + gemini + "?key=" + kOwnKey, ""},
        {"an encoded slash below the base", "POST", "/proxy/openai/v1/chat%2Fcompletions", chat_text()},
        {"an encoded backslash", "POST", "/proxy/openai/v1/%5C" + at + "/chat/completions", chat_text()},
        {"dot segments", "POST", "/proxy/openai/v1/../../chat/completions", chat_text()},
        {"encoded dot segments", "POST", "/proxy/openai/v1/%2e%2e/chat/completions", chat_text()},
        {"a half-encoded dot segment", "POST", "/proxy/openai/v1/.%2E/v1/chat/completions", chat_text()},
        {"a double-encoded slash", "POST", "/proxy/openai/v1/chat%252Fcompletions", chat_text()},
        {"an encoded NUL", "POST", "/proxy/openai/v1/chat/completions%00", chat_text()},
        {"a broken escape", "POST", "/proxy/openai/v1/chat/completions%G1", chat_text()},
        {"a query with a space", "POST", "/proxy/openai/v1/chat/completions?a=%20b\\c", chat_text()},
    };
    for (const auto& c : cases) {
        HttpAnswer a = attack(c.method, c.target, c.body);
        EXPECT_EQ(a.status, 400) << c.name << ": " << a.body;
    }
    // Checked before the valid call below, while both counts must still be zero. A 400 alone would
    // not prove that nothing was sent on first.
    EXPECT_EQ(elsewhere_.requests_arrived(), 0) << "nothing may reach another host";
    EXPECT_EQ(fake_.requests_arrived(), 0) << "nor the provider, under a path it was not sent to";

    // A path with escapes that decode to plain path characters is fine, and
    // goes out decoded, under the configured base.
    HttpAnswer encoded = attack("POST", "/proxy/google/v1beta/models/gemini-2.5-flash%3AgenerateContent", gemini_body,
                                {{"x-goog-api-key", kOwnKey}});
    EXPECT_EQ(encoded.status, 200) << encoded.body;
    // "%3A" is an encoded colon, so the provider must see the same target as if the caller had
    // written ":generateContent" plainly.
    EXPECT_EQ(fake_.last_target(), gemini);
    EXPECT_EQ(elsewhere_.requests_arrived(), 0);
}

TEST_F(ServiceHostile, HeadersThatWouldStartAnotherHeaderUpstreamAreRefused) {
    HttpAnswer a = attack("POST", "/proxy/openai/v1/chat/completions", chat_text(),
                          {{"Authorization", std::string("Bearer ") + kOwnKey}, {"X-Note", "a\rInjected: yes"}});
    // The value holds a lone carriage return with no line feed. A receiver that takes it for a
    // line end would read "Injected: yes" as a header of its own, so the whole call is refused and
    // nothing is forwarded.
    EXPECT_EQ(a.status, 400) << a.body;
    EXPECT_EQ(fake_.requests_arrived(), 0);
}

TEST_F(ServiceHostile, AbsurdNumbersAreBoundedAndBlockWhereALimitApplies) {
    // Left open on purpose: it ends in a comma without the closing brace, and each use appends one
    // ceiling field and "}".
    const std::string base = R"({"model":"gpt-4o","messages":[{"role":"user","content":"hi"}],)";
    // Without any limit the call goes on: the provider judges its own fields.
    HttpAnswer open =
        attack("POST", "/proxy/openai/v1/chat/completions", base + R"("max_tokens":9223372036854775807})");
    EXPECT_EQ(open.status, 200) << open.body;
    // The answer can arrive before its row is stored, so the test waits for the row before it
    // reads the replay.
    wait_for_rows(1);
    // The fake reported the same absurd count as used: it is not believed.
    Json row = get_json("/replay/recent?count=1")["entries"][0];
    EXPECT_TRUE(row["tokens_out"].is_null()) << row;
    EXPECT_TRUE(row["cost"].is_null()) << row;

    struct Case {
        const char* name;
        Json policy;
        const char* limit_text;
    };
    const Case limits[] = {
        {"a $1 budget", monthly_budget(1), "monthly budget"},
        {"a token rate", {{"global", {{"tpm", {{"minute", on(1000000)}}}}}}, "tokens-per-minute limit"},
    };
    // The first two are the largest signed and unsigned 64-bit integers, 2^63-1 and 2^64-1. The
    // others are too large, negative, fractional or of the wrong type. With a limit set, a ceiling
    // that cannot be reckoned with must block the call, not count as no ceiling.
    const char* ceilings[] = {
        "9223372036854775807", "18446744073709551615", "1000000000000000000", "1e18", "-5", "2.5", "\"1000\"", "[1]"};
    for (const auto& l : limits) {
        set_settings({{"enforced_limits_v1", l.policy}});
        for (const char* ceiling : ceilings) {
            // Eight ceilings under two field names and two limits make 32 calls. Each must be
            // refused with a message naming the limit that could not be kept, so a refusal for
            // some other reason does not pass.
            for (const char* field : {"max_tokens", "max_completion_tokens"}) {
                HttpAnswer a =
                    attack("POST", "/proxy/openai/v1/chat/completions", base + "\"" + field + "\":" + ceiling + "}");
                EXPECT_EQ(a.status, 403) << l.name << ", " << field << " " << ceiling << ": " << a.body;
                std::string message = a.json()["error"]["message"].get<std::string>();
                EXPECT_NE(message.find("cannot be kept"), std::string::npos) << message;
                EXPECT_NE(message.find(l.limit_text), std::string::npos) << message;
            }
        }
        // Google's ceiling, in either spelling.
        for (const char* config : {"generationConfig", "generation_config"}) {
            // The pieces join to {"contents":[],"generationConfig":{"maxOutputTokens":1e300}}, or
            // the same with the underscore spelling. The number is valid JSON but far beyond any
            // integer type.
            std::string body = std::string(R"({"contents":[],")") + config + R"(":{"maxOutputTokens":1e300}})";
            HttpAnswer g = attack("POST", "/proxy/google/v1beta/models/gemini-2.5-flash:generateContent", body,
                                  {{"x-goog-api-key", kOwnKey}});
            EXPECT_EQ(g.status, 403) << l.name << " " << config << ": " << g.body;
        }
        // An honest call still fits.
        EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", chat_text()).status, 200) << l.name;
    }
    // Three calls got through: the one sent before any limit was set, and one honest call under
    // each of the two limits. None of the refused ones is among them.
    EXPECT_EQ(fake_.requests_seen(), 3);

    // Absurd usage from the provider never turns into a negative or wrapped sum.
    set_settings({{"enforced_limits_v1", monthly_budget(1)}});
    // Chosen to overflow when added up. Twice 2^63-1 wraps to -2 in signed 64-bit arithmetic, and
    // in the last entry 2^62 + 2^62 is 2^63, one more than the signed maximum. The middle one
    // mixes a negative count with the unsigned maximum.
    const char* usages[] = {
        R"({"prompt_tokens":9223372036854775807,"completion_tokens":9223372036854775807})",
        R"({"prompt_tokens":-10,"completion_tokens":18446744073709551615})",
        R"({"input_tokens":4611686018427387904,"cache_read_input_tokens":4611686018427387904,"output_tokens":1})"};
    for (const char* usage : usages)
        EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", chat(false).dump(),
                         {{"Authorization", std::string("Bearer ") + kOwnKey}, {"x-fake-usage", usage}})
                      .status,
                  200);
    // Three rows from the calls counted above and three from this loop. The totals are read only
    // when all six are in, or a bad sum from the last one could be missed.
    wait_for_rows(6);
    Json stats = get_json("/stats?source=live");
    // A wrapped sum would show as a negative total, and a believed count as a huge cost. A total
    // from 0 up to $1 rules out both.
    EXPECT_GE(stats["total_cost"].get<double>(), 0.0);
    EXPECT_LT(stats["total_cost"].get<double>(), 1.0);
    EXPECT_GE(stats["total_tokens"].get<double>(), 0.0);
    EXPECT_EQ(service_->get("/health").status, 200);
}

TEST_F(ServiceHostile, UnreadableBodiesAreRefusedWhileAModelRuleCouldApply) {
    // Not all of these are broken JSON. The lone surrogate, NaN and the trailing comma are, but
    // the doubled key, the array as model, the model with a NUL and the top-level array parse in
    // many readers, and different readers could take a different model from them.
    const std::string unreadable[] = {
        R"({"model":"gpt-4o","messages":[{"role":"user","content":"\ud800"}]})",
        R"({"model":"gpt-4o","temperature":NaN})",
        R"({"model":"gpt-4o","messages":[],})",
        R"({"model":"gpt-4o-mini","model":"gpt-4o"})",
        R"({"model":["gpt-4o"]})",
        R"({"model":"gpt-4o\u0000"})",
        R"(["gpt-4o"])",
        "model=gpt-4o",
    };
    struct Rule {
        const char* name;
        Json settings;
    };
    // The rate allows 100 requests, far more than the eight bodies sent, so a refusal under the
    // second rule cannot come from the rate being used up. It is enough that a rule on some model
    // exists.
    const Rule rules[] = {
        {"a model kill switch", {{"model_killswitches", {{"gpt-4o", true}}}}},
        {"a provider's model rate",
         {{"enforced_limits_v1", {{"providers", {{"openai", {{"models", {{"gpt-4o", {{"rpm", on(100)}}}}}}}}}}}}},
    };
    for (const auto& rule : rules) {
        // SetUp is run again by hand so that the second rule is not tested on top of the first. A
        // failed ASSERT inside it only returns from SetUp itself, which is why HasFatalFailure is
        // checked next.
        SetUp();
        if (HasFatalFailure()) return;
        set_settings(rule.settings);
        for (const auto& body : unreadable) {
            HttpAnswer a = attack("POST", "/proxy/openai/v1/chat/completions", body);
            EXPECT_EQ(a.status, 400) << rule.name << ": " << body << ": " << a.body;
            EXPECT_EQ(a.json()["error"]["type"], "invalid_request_error") << body;
        }
        EXPECT_EQ(fake_.requests_arrived(), 0) << rule.name;
    }
    // With no rule set on any model there is nothing to bypass: the provider refuses such bodies itself.
    SetUp();
    if (HasFatalFailure()) return;
    // The same body that was refused under both rules now goes through, so the refusal depends on
    // the rules and not on the body alone.
    EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", unreadable[0]).status, 200);
}

TEST_F(ServiceHostile, ARequestThatNamesNoModelIsRefusedWhileAModelSwitchIsOn) {
    // A switch on one model and no budget anywhere: nothing else would look at the request.
    set_settings({{"model_killswitches", {{"gpt-4o", true}, {"claude-sonnet-4-5", true}}}});
    using Headers = std::vector<std::pair<std::string, std::string>>;
    // Each provider's key travels in its own header. The cases need the right one, so that the
    // model is the only thing lacking from the request.
    const Headers openai = {{"Authorization", std::string("Bearer ") + kOwnKey}};
    const Headers anthropic = {{"x-api-key", kOwnKey}, {"anthropic-version", "2023-06-01"}};
    const Headers google = {{"x-goog-api-key", kOwnKey}};
    struct Case {
        const char* name;
        std::string target;
        std::string body;
        Headers headers;
    };
    const Case cases[] = {
        {"a chat without a model", "/proxy/openai/v1/chat/completions",
         R"({"messages":[{"role":"user","content":"hi"}]})", openai},
        {"an empty body", "/proxy/openai/v1/chat/completions", "", openai},
        {"an empty object", "/proxy/openai/v1/responses", "{}", openai},
        {"a null model", "/proxy/openai/v1/embeddings", R"({"model":null,"input":"x"})", openai},
        {"a message without a model", "/proxy/anthropic/v1/messages",
         R"({"max_tokens":8,"messages":[{"role":"user","content":"hi"}]})", anthropic},
        {"an upper-case path", "/proxy/anthropic/v1/Messages", "{}", anthropic},
        {"Google's path without its model", "/proxy/google/v1beta/models/:generateContent", R"({"contents":[]})",
         google},
    };
    for (const auto& c : cases) {
        HttpAnswer a = attack("POST", c.target, c.body, c.headers);
        // 400 and not 403: no switched model was recognised, the request just cannot be judged.
        // The text is checked too, since another kind of bad request would also give 400.
        EXPECT_EQ(a.status, 400) << c.name << ": " << a.body;
        EXPECT_NE(a.body.find("names no model"), std::string::npos) << c.name << ": " << a.body;
    }
    // A form upload is not read, so its model cannot be told either.
    HttpAnswer form = attack("POST", "/proxy/openai/v1/audio/transcriptions",
                             "--b\r\nContent-Disposition: form-data; name=\"model\"\r\n\r\nwhisper-1\r\n--b--\r\n",
                             {openai[0], {"Content-Type", "multipart/form-data; boundary=b"}});
    // The form does name a model, whisper-1, and no switch is set on that one. It is refused all
    // the same, because the answer cannot depend on a body that is not read.
    EXPECT_EQ(form.status, 400) << form.body;
    EXPECT_EQ(fake_.requests_arrived(), 0);

    // What names another model, and what runs none, goes on.
    EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", chat_text("gpt-4o-mini")).status, 200);
    // The status is not looked at here. The count below covers it: two arrivals are the chat for
    // the other model and this model list.
    attack("GET", "/proxy/openai/v1/models");
    EXPECT_EQ(fake_.requests_arrived(), 2);
}

TEST_F(ServiceHostile, GoogleRunsAndIsJudgedByThePathsModel) {
    set_settings({{"model_killswitches", {{"gemini-2.5-flash", true}}}});
    // Path and body name different models, and the second call swaps them. Both directions are
    // needed: the first shows that a body naming an open model does not get round the path's
    // switch, the second that a switched name in the body blocks nothing.
    const std::string body = R"({"model":"gemini-2.0-flash","contents":[{"role":"user","parts":[{"text":"hi"}]}]})";
    HttpAnswer switched = attack("POST", "/proxy/google/v1beta/models/gemini-2.5-flash:generateContent", body,
                                 {{"x-goog-api-key", kOwnKey}});
    EXPECT_EQ(switched.status, 403) << switched.body;
    const std::string other = R"({"model":"gemini-2.5-flash","contents":[{"role":"user","parts":[{"text":"hi"}]}]})";
    HttpAnswer open = attack("POST", "/proxy/google/v1beta/models/gemini-2.0-flash:generateContent", other,
                             {{"x-goog-api-key", kOwnKey}});
    EXPECT_EQ(open.status, 200) << open.body;
    wait_for_rows(1);
    EXPECT_EQ(get_json("/replay/recent?count=1")["entries"][0]["model"], "gemini-2.0-flash");
}

TEST_F(ServiceHostile, AKeyBoundToAProjectKeepsItWhateverTheHeaderSays) {
    const std::string alpha_key = "sk-alpha-bound-key";
    set_settings(
        {{"project_killswitches", {{"alpha", true}}}, {"project_api_keys", {{"alpha", {{"openai", alpha_key}}}}}});
    // The header names another project, is empty, or has the right name with a trailing space. In
    // each case the key's own project decides, so alpha's switch applies and the message names
    // alpha.
    for (const char* claimed : {"beta", "", "alpha "}) {
        HttpAnswer a = attack("POST", "/proxy/openai/v1/chat/completions", chat_text(),
                              {{"Authorization", "Bearer " + alpha_key}, {"X-Vexa-Project", claimed}});
        EXPECT_EQ(a.status, 403) << "claimed '" << claimed << "': " << a.body;
        EXPECT_NE(a.body.find("project alpha"), std::string::npos) << a.body;
    }
    // Once released, the key's traffic is still recorded under its own project.
    set_settings({{"project_killswitches", {{"alpha", false}}}});
    // The save before this sent only the switch, not the key binding again. The row below still
    // says alpha, so a settings save leaves the keys it does not mention as they were.
    EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", chat_text(),
                     {{"Authorization", "Bearer " + alpha_key}, {"X-Vexa-Project", "beta"}})
                  .status,
              200);
    wait_for_rows(1);
    EXPECT_EQ(get_json("/replay/recent?count=1")["entries"][0]["project_name"], "alpha");
    // A key that belongs to no project still takes the header's project.
    EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", chat_text(),
                     {{"Authorization", std::string("Bearer ") + kOwnKey}, {"X-Vexa-Project", "beta"}})
                  .status,
              200);
    // Waits for the second row, since the newest entry would otherwise still be alpha's from the
    // call before.
    wait_for_rows(2);
    EXPECT_EQ(get_json("/replay/recent?count=1")["entries"][0]["project_name"], "beta");
}

// Another program's connection holding the database's write lock.
class WriteLock {
public:
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything. Another
    // connection that wants to write has to wait or fail until release().
    explicit WriteLock(const std::string& path) {
        EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Can be called more than once: db_ is set to null, so the destructor does nothing after an
    // explicit release. The rollback leaves the database as it was.
    void release() {
        if (!db_) return;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
        db_ = nullptr;
    }
    ~WriteLock() { release(); }

private:
    sqlite3* db_ = nullptr;
};

TEST_F(ServiceHostile, SpendTheStoreRefusesStaysHeldAndBudgetScopesWait) {
    set_settings({{"enforced_limits_v1", {{"providers", {{"openai", {{"budget", {{"monthly", on(0.05)}}}}}}}}}});
    // Taken after the budget has been saved, so only the calls that follow meet the lock. If an
    // ASSERT ends the test early, the destructor gives it up.
    WriteLock lock(service_->db_path());
    EXPECT_EQ(post_openai("/chat/completions", chat(false, 1000))->status, 200);
    // The row cannot be written; the service says so once the store's lock wait ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The test goes on only once the failed write has been reported. The calls after it expect a
    // service that already knows its store refuses rows, and before this point a budgeted call
    // could still be let through.
    while (get_json("/terminal/recent?count=80&mode=live").dump().find("could not be recorded yet") ==
           std::string::npos) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the refused row was never reported";
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Budgeted traffic waits; traffic of scopes without a budget goes on.
    for (int i = 0; i < 3; ++i) {
        auto blocked = post_openai("/chat/completions", chat(false, 1000));
        ASSERT_TRUE(blocked);
        EXPECT_EQ(blocked->status, 503) << blocked->body;
        EXPECT_EQ(Json::parse(blocked->body)["error"]["code"], "vexa_store_unavailable");
    }
    EXPECT_EQ(post_anthropic(messages(false))->status, 200);
    // The two are the first OpenAI call and the Anthropic one, which has no budget to check. The
    // three answered with 503 were not forwarded, so they cannot have cost anything.
    EXPECT_EQ(fake_.requests_seen(), 2);
    EXPECT_EQ(rows(), 0);

    lock.release();
    wait_for_rows(2);  // both held rows, written by the retry
    // The budget counts the first call: three more fit under $0.05, the fifth does not.
    std::vector<int> statuses;
    // Waits for each accepted call's row before sending the next, so every decision rests on
    // recorded spend. Two rows are there already, hence 2 + i + 1: three rows after the first
    // pass, four after the second.
    for (int i = 0; i < 4; ++i) {
        statuses.push_back(post_openai("/chat/completions", chat(false, 1000))->status);
        if (statuses.back() == 200) wait_for_rows(2 + i + 1);
    }
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429}));
    // Four costs: the call held back during the lock and the three accepted in the loop. More
    // would mean the retry wrote the held row twice, fewer that it was lost.
    EXPECT_NEAR(get_json("/stats?source=live")["providers"]["openai"]["cost"].get<double>(), 4 * kSizedCost, 1e-6);
}

TEST_F(ServiceHostile, AStreamFlagThatIsNoFlagIsRefusedWithoutARow) {
    for (const char* flag : {"\"yes\"", "1", "{}", "[true]"}) {
        // The flag is put in as raw JSON text, so the first case sends the string "yes" and the
        // others a number, an object and an array.
        std::string body =
            R"({"model":"gpt-4o","messages":[{"role":"user","content":"hi"}],"stream":)" + std::string(flag) + "}";
        HttpAnswer a = attack("POST", "/proxy/openai/v1/chat/completions", body);
        EXPECT_EQ(a.status, 400) << flag << ": " << a.body;
        EXPECT_EQ(a.json()["error"]["code"], "vexa_invalid_request") << flag;
    }
    EXPECT_EQ(fake_.requests_arrived(), 0);
    // Null is not taken as a wrong type: the call goes through like one without the field. It is
    // also the only call here that gets a row.
    EXPECT_EQ(
        attack("POST", "/proxy/openai/v1/chat/completions", R"({"model":"gpt-4o","messages":[],"stream":null})").status,
        200);
    wait_for_rows(1);
}

TEST_F(ServiceHostile, RequestsABrowserMakesForAWebPageNeverReachTheProvider) {
    // A limit of three a minute: a page's requests must not use it up.
    set_settings({{"enforced_limits_v1", {{"global", {{"rpm", {{"minute", on(3)}}}}}}}});
    using Headers = std::vector<std::pair<std::string, std::string>>;
    const std::string google_list = std::string("/proxy/google/v1beta/models?key=") + kOwnKey;
    const Headers bearer = {{"Authorization", std::string("Bearer ") + kOwnKey}};
    // Takes its first list by value and appends to the copy, so `bearer` stays as it is and can be
    // used by several cases.
    auto with = [](Headers h, Headers more) {
        h.insert(h.end(), more.begin(), more.end());
        return h;
    };
    struct Case {
        const char* name;
        std::string method;
        std::string target;
        std::string body;
        Headers headers;
        const char* provider;
    };
    const Case cases[] = {
        {"an <img> of another site",
         "GET",
         google_list,
         "",
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "image"}},
         "google"},
        {"a <script> of the same site",
         "GET",
         google_list,
         "",
         {{"Sec-Fetch-Site", "same-site"}, {"Sec-Fetch-Mode", "no-cors"}, {"Sec-Fetch-Dest", "script"}},
         "google"},
        {"a link followed from another site",
         "GET",
         google_list,
         "",
         {{"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "navigate"}},
         "google"},
        {"a no-cors fetch that names its page", "POST", "/proxy/openai/v1/chat/completions", chat_text(),
         with(bearer,
              {{"Origin", "https://evil.example"}, {"Sec-Fetch-Site", "cross-site"}, {"Sec-Fetch-Mode", "no-cors"}}),
         "openai"},
        {"another site's request without an Origin", "POST", "/proxy/openai/v1/chat/completions", chat_text(),
         with(bearer, {{"Sec-Fetch-Site", "Cross-Site"}}), "openai"},
        {"a same-origin label on a no-cors request",
         "POST",
         "/proxy/anthropic/v1/messages",
         messages(false).dump(),
         {{"x-api-key", kOwnKey}, {"Sec-Fetch-Site", "same-origin"}, {"Sec-Fetch-Mode", "no-cors"}},
         "anthropic"},
        {"a page on another loopback port",
         "POST",
         "/proxy/anthropic/v1/messages",
         messages(false).dump(),
         {{"x-api-key", kOwnKey},
          {"Origin", "http://127.0.0.1:8080"},
          {"Sec-Fetch-Site", "same-site"},
          {"Sec-Fetch-Mode", "cors"}},
         "anthropic"},
    };
    // Two rounds of seven cases make 14 refused requests, well over the limit of three a minute.
    // If refusals counted, later cases would run into the rate and the accepted calls at the end
    // would fail.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            HttpAnswer a = attack(c.method, c.target, c.body, c.headers);
            EXPECT_EQ(a.status, 403) << c.name << ": " << a.body;
            // In the shape the provider's own clients read.
            Json e = a.json();
            // Each provider's clients look for the reason in another field: error.status for
            // Google, error.type for Anthropic and error.code for OpenAI.
            if (std::string(c.provider) == "google") EXPECT_EQ(e["error"]["status"], "PERMISSION_DENIED") << c.name;
            else if (std::string(c.provider) == "anthropic")
                EXPECT_EQ(e["error"]["type"], "permission_error") << c.name;
            else EXPECT_EQ(e["error"]["code"], "vexa_blocked") << c.name;
        }
    }
    EXPECT_EQ(fake_.requests_arrived(), 0);
    EXPECT_EQ(rows(), 0);

    // A program's call (Node's fetch says "cors" and nothing of a site) and
    // the app's own call (another site to this listener, on the app's
    // origin) go on, and the page's requests left the rate untouched.
    EXPECT_EQ(
        attack("POST", "/proxy/openai/v1/chat/completions", chat_text(), with(bearer, {{"Sec-Fetch-Mode", "cors"}}))
            .status,
        200);
    // Built by hand because attack() leaves out the local token. Its fetch headers look like
    // another site's, so the app's Origin and the token are what set it apart from the refused
    // cases.
    Request app;
    app.method = "POST";
    app.path = "/proxy/openai/v1/chat/completions";
    app.body = chat_text();
    app.headers = with(bearer, {{"Origin", "vexa-app://localhost"},
                                {"Sec-Fetch-Site", "cross-site"},
                                {"Sec-Fetch-Mode", "cors"},
                                {"Content-Type", "application/json"}});
    EXPECT_EQ(service_->send(app).status, 200);
    EXPECT_EQ(attack("POST", "/proxy/openai/v1/chat/completions", chat_text()).status, 200);
    // Exactly the three calls the rate allows. Had even one refused request been counted against
    // the limit, one of them would have been turned away.
    EXPECT_EQ(fake_.requests_arrived(), 3);
}

// A provider whose event streams stay open, for the tests that hold
// thousands of them through the proxy.
class ServiceHostileStreams : public ServiceHostile {
protected:
    // held_ is a member, so it is built and listening before gtest calls SetUp, and its address is
    // known when the sources are written. Only the openai upstream is moved; the others stay with
    // ProxyFixture's provider.
    void add_sources(Json& sources) override { sources["proxy_upstreams"]["openai"] = held_.base() + "/v1"; }
    HeldStreams held_;
};

TEST_F(ServiceHostileStreams, TheAppIsServedAndTheKillSwitchHoldsWhileThousandsOfStreamsAreOpen) {
    // 2,000 streams; fewer only where this process may not open them (each
    // costs a descriptor on either side of the proxy here).
    const std::size_t count = std::min<std::size_t>(2000, (raise_open_file_limit() - 512) / 2);
    const std::string body = chat(true).dump();
    // The complete request, head and body, is built once and sent unchanged on each connection, so
    // opening thousands of them costs little besides the sockets.
    const std::string call = token_free_head("POST", "/proxy/openai/v1/chat/completions",
                                             {std::string("Authorization: Bearer ") + kOwnKey,
                                              "Content-Length: " + std::to_string(body.size())}) +
                             body;
    // Has to live until the end of the test. Destroying the vector would close the connections,
    // and the checks below would run with no streams open.
    std::vector<UniqueFd> streams = open_many(count, call);
    ASSERT_EQ(streams.size(), count);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Leaves the loop at the deadline as well, and the EXPECT after it then reports how many
    // streams did arrive.
    while (held_.holding() < count && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(held_.holding(), count) << "every streamed call reaches the provider";

    expect_app_is_served("while " + std::to_string(count) + " streams are open");
    // Once on, the kill switch refuses the very next proxied call.
    Request engage;
    // expect_app_is_served left the kill switch off, so this save really turns it on. It is an
    // ASSERT below because the refusal that follows would mean nothing without it.
    engage.method = "POST";
    engage.path = "/settings";
    engage.body = Json{{"kill_switch_active", true}}.dump();
    engage.quiet = std::chrono::seconds(5);
    ASSERT_EQ(service_->send(engage).status, 200);
    // Read after the switch is on and compared with itself, not with `count`. The check thus
    // concerns the next call alone, whatever number of streams is open by then.
    const std::size_t held_before = held_.holding();
    HttpAnswer next = attack("POST", "/proxy/openai/v1/chat/completions", body);
    EXPECT_EQ(next.status, 403) << next.body;
    EXPECT_EQ(held_.holding(), held_before) << "the refused call never reached the provider";
}

// Returns -1 when the database or the table cannot be read, so a failed read is never taken for
// "no reservations". Opening read-only keeps the check from creating a file. SQLite accepts a null
// statement in finalize, and a handle must be closed even when opening it failed.
int reservation_rows(const std::string& db_path) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(db_path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM request_reservations", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

TEST_F(ServiceHostileStreams, ACallInFlightWhenTheServiceIsKilledIsCountedOnce) {
    set_settings({{"enforced_limits_v1", monthly_budget(5)}});
    const std::string body = chat(true).dump();
    UniqueFd stream = connect_loopback(service_->port());
    ASSERT_TRUE(stream);
    ASSERT_TRUE(send_all(stream.get(), token_free_head("POST", "/proxy/openai/v1/chat/completions",
                                                       {std::string("Authorization: Bearer ") + kOwnKey,
                                                        "Content-Length: " + std::to_string(body.size())}) +
                                           body));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (held_.holding() < 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The kill must come while the provider holds the call. If it came earlier there might be no
    // reservation yet, and the restarts below would prove nothing.
    ASSERT_EQ(held_.holding(), 1u) << "the call reaches the provider";
    EXPECT_EQ(reservation_rows(service_->db_path()), 1) << "recorded before it was forwarded";

    // Killed with the call in flight: the provider bills it, so it must count.
    ServiceProcess::Options again;
    again.folder = service_->folder();
    // kill_hard comes before the reset, so the process gets no chance to settle the call on its
    // way out. The folder was copied first, because the restart has to find the same database.
    service_->kill_hard();
    service_.reset();
    // The first start turns the leftover reservation into a row, and the second must find nothing
    // more to turn. Counting again on each start would give two requests in round 1.
    for (int round = 0; round < 2; ++round) {
        service_ = ServiceProcess::start(again);
        ASSERT_NE(service_, nullptr);
        Json stats = get_json("/stats?source=live");
        EXPECT_EQ(stats["total_requests"], 1) << "round " << round << ": counted once, however often it restarts";
        Json row = get_json("/replay/recent?count=5")["entries"][0];
        EXPECT_EQ(row["outcome"], "unsettled") << row;
        // At what it was reserved at: the budget holds that much for it.
        EXPECT_GT(row["cost"].get<double>(), 0.0) << row;
        // This is the provider's only call, so its total must equal the cost of that row.
        EXPECT_NEAR(stats["providers"]["openai"]["cost"].get<double>(), row["cost"].get<double>(), 1e-9);
        EXPECT_EQ(reservation_rows(service_->db_path()), 0);
        service_.reset();
    }
}

TEST_F(ServiceHostileStreams, ARefusedCallLeavesNoReservationToCountAfterACrash) {
    struct Case {
        const char* name;
        Json settings;
    };
    // Each turns the one before off.
    const Case cases[] = {
        {"the kill switch", {{"kill_switch_active", true}}},
        {"the provider's switch", {{"kill_switch_active", false}, {"provider_killswitches", {{"openai", true}}}}},
        {"a spent budget",
         {{"provider_killswitches", {{"openai", false}}}, {"enforced_limits_v1", monthly_budget(0.01)}}},
    };
    // A streamed call, so one let through by mistake would stay open at the provider and show up
    // in held_.holding() at the end.
    const std::string body = chat(true).dump();
    for (const auto& c : cases) {
        set_settings(c.settings);
        HttpAnswer refused = attack("POST", "/proxy/openai/v1/chat/completions", body);
        // The reasons for refusal have different statuses, so only "not accepted" is checked. No
        // call has got through before the budget case, so $0.01 must refuse this one for what it
        // might cost and not for past spend.
        EXPECT_GE(refused.status, 400) << c.name << ": " << refused.body;
        EXPECT_EQ(reservation_rows(service_->db_path()), 0) << c.name;
    }
    EXPECT_EQ(held_.holding(), 0u) << "no refused call reached the provider";
    // Killed after the refusals: a reservation left behind would come back
    // as an unsettled call.
    ServiceProcess::Options again;
    again.folder = service_->folder();
    // Killed and not stopped, so that no orderly shutdown can tidy up a reservation before the
    // next start looks for it.
    service_->kill_hard();
    service_.reset();
    service_ = ServiceProcess::start(again);
    ASSERT_NE(service_, nullptr);
    EXPECT_EQ(rows(), 0);
}

TEST_F(ServiceHostile, UploadsWithoutTheTokenCannotTakeTheAppsBodyRoom) {
    // Token-free uploads that announce the proxy's largest body (or come
    // chunked, which may grow to it), send all of it but the end and stall:
    // as many as it takes for the service to refuse one for want of room.
    const std::size_t most = 32 << 20, sent = most - (1 << 20);
    // 31 MiB of the announced 32 MiB. The last 1 MiB never comes, so the body stays incomplete and
    // its room stays taken for as long as the connection is open.
    const std::string bytes(sent, 'x');
    char chunk[32];
    // The size line of a single chunk, in hexadecimal as chunked encoding wants it: 32 MiB gives
    // "2000000" and a line end.
    std::snprintf(chunk, sizeof chunk, "%zx\r\n", most);
    std::vector<UniqueFd> uploads;
    // Looks at each upload without waiting, thanks to the zero timeout, and reads a status only
    // where something has arrived. It can be called after each new upload without slowing the
    // loop.
    auto refused = [&uploads] {
        // An upload still held has nothing to read; a refused one has its answer.
        for (auto& fd : uploads) {
            pollfd p{fd.get(), POLLIN, 0};
            if (::poll(&p, 1, 0) > 0 && read_answer_status(fd.get(), std::chrono::seconds(5)) == 503) return true;
        }
        return false;
    };
    bool full = false;
    // Twelve uploads would announce 384 MiB, but the loop ends at the first refusal. Odd ones are
    // chunked and even ones state a length, so the limit has to count both kinds.
    for (int i = 0; i < 12 && !full; ++i) {
        UniqueFd fd = connect_loopback(service_->port());
        ASSERT_TRUE(fd);
        const bool chunked = i % 2;
        std::string framing = chunked ? "Transfer-Encoding: chunked" : "Content-Length: " + std::to_string(most);
        ASSERT_TRUE(send_all(fd.get(), token_free_head("POST", "/proxy/openai/v1/chat/completions",
                                                       {std::string("Authorization: Bearer ") + kOwnKey, framing})));
        ASSERT_TRUE(send_all(fd.get(), (chunked ? std::string(chunk) : std::string()) + bytes)) << "upload " << i;
        // Kept until the end of the test: closing a connection would give its room back and undo
        // the state the checks below need.
        uploads.push_back(std::move(fd));
        full = refused();
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The refusal may arrive only after the last upload has been sent, so the test goes on looking
    // for up to 20 s before it gives up.
    while (!full && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        full = refused();
    }
    ASSERT_TRUE(full) << "the uploads should fill the room token-free callers have";

    expect_app_is_served("while token-free uploads hold every body they can");
    // Each token-free kind of caller has room of its own: the extension's
    // reports still get in.
    FakeExtension extension{*service_};
    Json tab = {{"page_id", "t1"},
                {"provider", "chatgpt"},
                {"url", "https://chatgpt.com/c/abc"},
                {"focused", true},
                {"visible", true}};
    EXPECT_EQ(extension.report(tab).status, 200);
}

TEST_F(ServiceHostile, LongPollsWithoutTheTokenCannotTakeEveryWorker) {
    // A waiting claim goes no further than the service, so it costs this process one descriptor,
    // not the two of a proxied stream. With a limit of 1024 this leaves 512 claims.
    const std::size_t count = std::min<std::size_t>(1100, raise_open_file_limit() - 512);
    const std::string body = R"({"page_id":"tab-1","wait_ms":10000})";
    // Sent with the extension's own Origin, since a claim from a web origin is refused with 403
    // and would not wait at all.
    const std::string claim = token_free_head("POST", "/frontier/handoff/claim",
                                              {"Origin: " + std::string(FakeExtension::kOrigin),
                                               "Content-Length: " + std::to_string(body.size())}) +
                              body;
    std::vector<UniqueFd> polls = open_many(count, claim);
    ASSERT_EQ(polls.size(), count);
    // A connection made after them is answered on the I/O thread once it
    // has taken every claim in.
    Request health;
    health.path = "/health";
    health.with_token = false;
    health.quiet = std::chrono::seconds(30);
    // Must come before the app's calls. Without it they could be answered while many of the claims
    // were still unread, and the test would pass with few polls waiting.
    ASSERT_EQ(service_->send(health).status, 200);
    // Each claim waits ten seconds for a request; the app is answered long before.
    expect_app_is_served("while " + std::to_string(count) + " long polls wait");
    // The polls wait without holding workers: the extension's own reports
    // are answered beside them.
    FakeExtension extension{*service_};
    Json tab = {{"page_id", "t2"},
                {"provider", "chatgpt"},
                {"url", "https://chatgpt.com/c/abc"},
                {"focused", true},
                {"visible", true}};
    EXPECT_EQ(extension.report(tab).status, 200);
}

// A service whose senders are set, through its environment, to its own listener.
class ServiceAimedAtItself : public ServiceHostile {
protected:
    // The port is picked before the service starts, because its environment has to name it. A port
    // chosen by the service itself would be known too late.
    void add_options(ServiceProcess::Options& o) override {
        o.port = free_loopback_port();
        const std::string port = std::to_string(o.port);
        o.extra_env = {"VEXA_TELEGRAM_API_BASE=http://localhost:" + port, "VEXA_TELEGRAM_BOT_TOKEN=123:TOKEN",
                       "VEXA_SMTP_HOST=127.0.0.1", "VEXA_SMTP_PORT=" + port, "VEXA_SMTP_FROM=vexa@example.com"};
    }
    static bool says_own(const std::string& text) { return text.find("Vexa's own") != std::string::npos; }
};

TEST_F(ServiceAimedAtItself, NoDestinationMayBeTheServicesOwnListener) {
    const std::string p = std::to_string(service_->port());
    // Hides the on() helper that other tests use for limits. Here it makes a switched-on
    // notification channel with its recipient.
    auto on = [](const std::string& recipient) { return Json{{"enabled", true}, {"recipient", recipient}}; };
    struct Save {
        const char* name;
        std::string path;
        Json body;
    };
    const Save saves[] = {
        {"an ntfy server", "/notifications/secrets/ntfy_server_url", {{"value", "http://127.0.0.1:" + p}}},
        {"an ntfy server by name",
         "/notifications/secrets/ntfy_server_url",
         {{"value", "http://LocalHost.:" + p + "/"}}},
        {"a webhook on IPv6 loopback",
         "/settings",
         {{"warning_notifications", {{"channels", {{"http_webhook", on("http://[::1]:" + p + "/hook")}}}}}}},
        {"a webhook on the unspecified address",
         "/settings",
         {{"warning_notifications", {{"webhook_url", "http://0.0.0.0:" + p + "/hook"}}}}},
        {"a Slack address in a short IPv4 form",
         "/settings",
         {{"warning_notifications", {{"channels", {{"slack", on("https://127.1:" + p + "/services/x")}}}}}}},
        {"a Discord address elsewhere in 127/8",
         "/settings",
         {{"warning_notifications", {{"discord_webhook_url", "https://127.8.9.10:" + p + "/api/webhooks/1/t"}}}}},
        {"an assistant endpoint on the proxy",
         "/assistant/custom-provider",
         {{"display_name", "loop"}, {"base_url", "http://127.0.0.1:" + p + "/proxy/openai/v1"}, {"model", "gpt-4o"}}},
        {"a push subscription",
         "/notifications/web_push/subscribe",
         {{"subscription",
           {{"endpoint", "http://127.0.0.1:" + p + "/push"}, {"keys", {{"p256dh", "x"}, {"auth", "y"}}}}}}},
    };
    for (const auto& c : saves) {
        HttpAnswer a = service_->post(c.path, c.body);
        EXPECT_EQ(a.status, 400) << c.name << ": " << a.body;
        // The reason is checked along with the status. Several bodies hold made-up values, such as
        // the push keys "x" and "y", and could be refused with 400 for those instead.
        EXPECT_TRUE(says_own(a.body)) << c.name << ": " << a.body;
    }
    // A local runtime is named with each call rather than saved.
    HttpAnswer probe =
        service_->post("/assistant/runtime/test", {{"runtime_class", "local"},
                                                   {"runtime_type", "openai_compatible"},
                                                   {"local_base_url", "http://localhost:" + p + "/proxy/openai/v1"},
                                                   {"local_model", "gpt-4o"}});
    // Only the text is checked, not the status. The count after it shows that the probe was not
    // passed through the proxy to the provider.
    EXPECT_TRUE(says_own(probe.body)) << probe.body;
    EXPECT_EQ(fake_.requests_arrived(), 0);

    // Addresses set outside the app are refused when a send would use them.
    set_settings(
        {{"warning_notifications",
          {{"master_enabled", true}, {"channels", {{"telegram", on("424242")}, {"email", on("ops@example.com")}}}}}});
    for (const char* channel : {"telegram", "email"}) {
        HttpAnswer sent = service_->post("/notifications/test", {{"mode", "live"}, {"channel", channel}});
        // The test request itself succeeds with 200, and the refusal stands in the delivery of
        // each channel. Looking at the status alone would miss it.
        ASSERT_EQ(sent.status, 200) << sent.body;
        Json d = sent.json()["deliveries"][channel];
        EXPECT_EQ(d["ok"], false) << channel << ": " << d;
        EXPECT_TRUE(says_own(d["detail"].get<std::string>())) << channel << ": " << d;
    }
    // Nothing the refused sends would have asked of this service reached it.
    EXPECT_EQ(get_json("/terminal/recent?count=80&mode=live").dump().find("sendMessage"), std::string::npos);

    // Elsewhere on loopback is still fine.
    HttpAnswer other = service_->post("/notifications/secrets/ntfy_server_url",
                                      {{"value", "http://127.0.0.1:" + std::to_string(fake_.port())}});
    // The same loopback address with another port is accepted, so it is address and port together
    // that make a destination the service's own.
    EXPECT_EQ(other.status, 200) << other.body;
}

// Does not use the fixture, because the port must be known before the sources file is written: the
// upstream in it points back at that port.
TEST(ServiceSources, AProxyUpstreamThatIsTheServiceItselfIsNeverUsed) {
    ServiceProcess::Options options;
    options.folder = make_service_folder();
    options.port = free_loopback_port();
    const std::string self = "http://127.0.0.1:" + std::to_string(options.port) + "/proxy/openai/v1";
    std::ofstream(options.folder->path() + "/local-sources.json")
        << Json{{"proxy_upstreams", {{"openai", self}}}}.dump();
    // The service must still start with such an entry in its sources. The upstream is refused only
    // when a call would use it.
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);
    Request r;
    r.method = "POST";
    r.path = "/proxy/openai/v1/chat/completions";
    r.body = chat_text();
    r.headers = {{"Authorization", std::string("Bearer ") + kOwnKey}};
    r.with_token = false;
    r.quiet = std::chrono::seconds(5);
    HttpAnswer a = service->send(r);
    // 502 tells the caller that the upstream could not be used. A loop would more likely end in no
    // answer, and the count of stored requests below must also be zero.
    EXPECT_EQ(a.status, 502) << a.body;
    HttpAnswer stats = service->get("/stats?source=live");
    EXPECT_EQ(stats.json()["total_requests"], 0) << "a forwarded loop would have stored its hops";
}

TEST_F(ServiceHostile, MadeUpTabsCannotKeepTheExtensionsRealTabOut) {
    // Any local program can send the extension's Origin: it fills every tab slot.
    FakeExtension extension{*service_};
    // The id is also the conversation in the URL, so every tab shows a thread of its own and no
    // two can be taken for the same one.
    auto tab = [](const std::string& id, bool focused) {
        return Json{{"page_id", id},
                    {"provider", "chatgpt"},
                    {"url", "https://chatgpt.com/c/" + id},
                    {"focused", focused},
                    {"visible", focused}};
    };
    for (int i = 0; i < 64; ++i) ASSERT_EQ(extension.report(tab("fake-" + std::to_string(i), false)).status, 200);
    // The fakes keep beating, all but the first.
    for (int i = 1; i < 64; ++i) ASSERT_EQ(extension.report(tab("fake-" + std::to_string(i), false)).status, 200);

    // The 64 slots are taken and 63 of the tabs have just reported again, which leaves fake-0 with
    // the oldest report. The newcomer must still be let in.
    HttpAnswer real = extension.report(tab("real-tab", true));
    EXPECT_EQ(real.status, 200) << real.body;
    Json gauge = get_json("/background/status?mode=live")["context_gauge"];
    // Still 64 and not 65, so one made-up tab gave up its place. The real tab is also the only
    // focused one, and the check after this expects it to be selected.
    EXPECT_EQ(gauge["candidate_count"], 64);
    EXPECT_EQ(gauge["monitored_page"]["selected_page_id"], "real-tab") << gauge;
}

// Masks off the file type and keeps the permission bits. If stat fails, the zeroed struct gives 0,
// which matches neither 0700 nor 0600, so the caller's check fails as well.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(ServiceFiles, TheDataFolderAndDatabaseFilesAreTheUsersAlone) {
    ServiceProcess::Options options;
    options.folder = make_service_folder();
    // As a loose umask or an earlier build would have left them.
    ASSERT_EQ(::chmod(options.folder->path().c_str(), 0755), 0);
    { std::ofstream(options.folder->path() + "/vexa.db"); }
    // The empty file made above is one SQLite opens as a new database, so the service starts with
    // a file that already exists and has to tighten its mode, not just create it properly.
    ASSERT_EQ(::chmod((options.folder->path() + "/vexa.db").c_str(), 0644), 0);
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);
    // A write that makes SQLite create the -wal and -shm files. The modes are read while the
    // service runs, because a clean close usually removes both.
    ASSERT_EQ(service->post("/settings", {{"ghost_handoff_prompt_template", "x"}}).status, 200);
    EXPECT_EQ(mode_of(options.folder->path()), 0700u);
    for (const char* file : {"/vexa.db", "/vexa.db-wal", "/vexa.db-shm"})
        EXPECT_EQ(mode_of(options.folder->path() + file), 0600u) << file;
}

}  // namespace
}  // namespace vexa::test
