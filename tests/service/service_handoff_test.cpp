// The hand-off between a page and the browser extension, and the page pin,
// against the running service: the page side with the local token, the
// extension side as the fake extension client sends it. The service runs
// with its own report, expiry and pin windows, and the tests move its clock
// through them.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "service/fake_extension.hpp"
#include "service/service_client.hpp"

namespace vexa::test {
namespace {

// Far longer than a test takes in real time: only the moved clock crosses them.
constexpr int kStaleMs = 10'000;
// Has to lie between kStaleMs and kPinTtlMs. The pin test moves the clock 15 s in three steps and
// expects a tab that is stale (over 10 s) but not yet gone (under 20 s), then goes past this
// window while the pin is still remembered.
constexpr int kGoneMs = 20'000;
constexpr int kExpiryMs = 15'000;
// Must stay larger than kGoneMs. The last step of the pin test advances by the difference, 15 s
// here, and the remembered state can only be seen between the two times.
constexpr int kPinTtlMs = 35'000;

// One flag fills both focused and visible, so a tab made with false is in the background on both
// counts. The conversation becomes the last part of the URL, and the pin test finds it again as
// conversation_id and at the end of target_identity.
Json tab(const std::string& id, const std::string& conversation, bool focused = true) {
    return {{"page_id", id},
            {"provider", "chatgpt"},
            {"url", "https://chatgpt.com/c/" + conversation},
            {"focused", focused},
            {"visible", focused}};
}

// Gives 32 copies of one character, so a different character is enough for a different nonce. The
// refusals test sends "abc" to show that a short one is answered with 400.
std::string nonce_of(char c) { return std::string(32, c); }

Json ask(const std::string& nonce, const std::string& page, const std::string& text) {
    return {{"nonce", nonce}, {"target", "active"}, {"page_id", page}, {"text", text}};
}

// A file that cannot be opened yields an empty string, not an error. The search for leftover text
// relies on that for the -wal file, which SQLite normally removes when the last connection closes.
std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a new fixture object and so its own service and folder. Tabs, pins and nonces
// from one test cannot be met in another, which is why "t1" and the same nonce letters can be used
// again.
class ServiceHandoff : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceProcess::Options options;
        options.folder = make_service_folder();
        // The stream is a temporary, so it is flushed and closed at the end of this statement. The
        // start below needs that: the service gets its windows from this file, and without them
        // the clock steps in the tests would not match.
        std::ofstream(options.folder->path() + "/local-sources.json") << Json{
            {"frontier",
             {{"stale_after_ms", kStaleMs},
              {"gone_after_ms", kGoneMs},
              {"handoff_expiry_ms", kExpiryMs},
              {"pin_ttl_ms", kPinTtlMs}}}}.dump();
        service_ = ServiceProcess::start(options);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use service_
        // without checking it again.
        ASSERT_NE(service_, nullptr);
    }

    FakeExtension extension() const { return FakeExtension{*service_}; }
    HttpAnswer poll(const std::string& nonce) const { return service_->get("/ghost/ask-handoff/" + nonce); }
    // For requests that should exist: it expects 200 and hands back the body. Tests that look for
    // a 404 call poll() instead. The check is an EXPECT because gtest's ASSERT macros can only be
    // used in functions returning void.
    Json state_of(const std::string& nonce) const {
        HttpAnswer a = poll(nonce);
        EXPECT_EQ(a.status, 200);
        return a.json();
    }
    // The mode goes out twice, in the body and as the mode of the post itself, so the two always
    // agree. Without a page_id the body carries a JSON null, which the pin test uses to pin
    // whatever tab is selected.
    HttpAnswer pin(const std::string& action, const Json& page_id = nullptr, const std::string& mode = "live") const {
        return service_->post("/page/pin", {{"mode", mode}, {"action", action}, {"page_id", page_id}}, mode);
    }
    Json gauge() const { return service_->get("/background/status?mode=live").json()["context_gauge"]; }

    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(ServiceHandoff, AnActiveRequestIsClaimedAndReportedOnce) {
    struct Case {
        const char* what;
        const char* state;
        const char* detail;
        const char* shown_detail;
    };
    const Case cases[] = {
        {"pasted", "pasted", "payload_present", "payload_present"},
        {"pasted without detail", "pasted", nullptr, "inserted"},
        {"pasted with an empty detail", "pasted", "", "inserted"},
        {"draft kept", "failed", "draft_preserved", "draft_preserved"},
    };
    // All four cases run against one service, where a nonce used before is refused with 409.
    // Counting up from 'a' gives them 'a' to 'd'.
    char n = 'a';
    for (const Case& c : cases) {
        std::string nonce = nonce_of(n++);
        ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
        HttpAnswer reg = service_->post("/ghost/ask-handoff", ask(nonce, "t1", "Write a handoff."));
        ASSERT_EQ(reg.status, 200) << c.what << reg.body;
        EXPECT_EQ(state_of(nonce)["state"], "registered") << c.what;

        Json claim = extension().claim({{"page_id", "t1"}, {"wait_ms", 2000}}).json();
        EXPECT_EQ(claim["claimed"], true) << c.what;
        EXPECT_EQ(claim["nonce"], nonce) << c.what;
        EXPECT_EQ(claim["target"], "active") << c.what;
        EXPECT_EQ(claim["text"], "Write a handoff.") << c.what;
        EXPECT_EQ(state_of(nonce)["state"], "claimed") << c.what;

        Json result = {{"nonce", nonce}, {"state", c.state}};
        // A null pointer leaves the key out, while "" sends an empty string. The second and third
        // cases differ only in this, and both must be shown as "inserted".
        if (c.detail) result["detail"] = c.detail;
        EXPECT_EQ(extension().result(result).status, 200) << c.what;
        Json s = state_of(nonce);
        EXPECT_EQ(s["state"], c.state) << c.what;
        EXPECT_EQ(s["detail"], c.shown_detail) << c.what;
        EXPECT_EQ(extension().result(result).status, 409) << c.what << ": reported once";
    }
}

TEST_F(ServiceHandoff, OfTwoWaitingClaimersOneWins) {
    ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
    // start_claim returns without waiting for the answer, so two claims can be open at once. With
    // a blocking claim the first would run out its 1.5 s before the request is even posted.
    auto first = extension().start_claim({{"page_id", "t1"}, {"wait_ms", 1500}});
    auto second = extension().start_claim({{"page_id", "t1"}, {"wait_ms", 1500}});
    // Both claims are on the wire before the request comes.
    ASSERT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('b'), "t1", "text")).status, 200);
    auto claimed = [](SentRequest& claim) { return claim.answer().json().value("claimed", false); };
    // Which claimer wins is left open. A sum of 0 would mean the request woke nobody, and 2 that
    // it was handed out twice. An answer without a "claimed" key counts as not claimed.
    EXPECT_EQ(int(claimed(*first)) + int(claimed(*second)), 1);
    EXPECT_EQ(state_of(nonce_of('b'))["state"], "claimed");
}

TEST_F(ServiceHandoff, APasteRequestGoesToTheTabCarryingItsNonce) {
    std::string nonce = nonce_of('c');
    Json paste = {{"nonce", nonce},
                  {"target", "paste"},
                  {"url", "https://chatgpt.com/g/g-p-abc/project"},
                  {"payload_sha256", std::string(64, 'e')}};
    // No tab has reported here, and the request is still accepted: a paste request names a URL and
    // waits for whoever brings its nonce. An active request for an unreported tab is refused with
    // 409.
    ASSERT_EQ(service_->post("/ghost/ask-handoff", paste).status, 200);
    // Another tab without the nonce does not get it.
    EXPECT_EQ(extension().claim({{"page_id", "other"}, {"wait_ms", 0}}).json()["claimed"], false);
    // This also shows that the failed claim before it left the request in place. With wait_ms at 0
    // the claim has to find the request already waiting.
    Json claim = extension().claim({{"page_id", "new-tab"}, {"nonce", nonce}, {"wait_ms", 0}}).json();
    EXPECT_EQ(claim["claimed"], true);
    EXPECT_EQ(claim["target"], "paste");
    EXPECT_EQ(claim["payload_sha256"], std::string(64, 'e'));
    EXPECT_FALSE(claim.contains("text"));
    EXPECT_EQ(extension().result({{"nonce", nonce}, {"state", "failed"}, {"detail", "clipboard_changed"}}).status, 200);
    EXPECT_EQ(state_of(nonce)["detail"], "clipboard_changed");
}

TEST_F(ServiceHandoff, RefusalsAre4xxWithADetail) {
    ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
    // Registers 'd' so that the "reused nonce" row has something to collide with. Refused rows
    // with a full-length fresh nonce share 'e', so the single poll after the loop shows that none
    // of them was stored.
    ASSERT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('d'), "t1", "x")).status, 200);
    struct Case {
        const char* what;
        Json body;
        const char* mode;
        int status;
    };
    // 400 is for a body that is wrong in itself, 409 for a well-formed one that the present state
    // or mode does not allow: an unknown tab, a used nonce or the showcase mode.
    const Case cases[] = {
        {"not an object", Json::array({1}), "live", 400},
        {"short nonce", ask("abc", "t1", "x"), "live", 400},
        {"no target", {{"nonce", nonce_of('e')}}, "live", 400},
        {"empty text", ask(nonce_of('e'), "t1", ""), "live", 400},
        {"unknown tab", ask(nonce_of('e'), "t9", "x"), "live", 409},
        {"reused nonce", ask(nonce_of('d'), "t1", "x"), "live", 409},
        {"showcase", ask(nonce_of('e'), "t1", "x"), "showcase", 409},
        {"paste to a web page",
         {{"nonce", nonce_of('e')}, {"target", "paste"}, {"url", "https://example.com/"}},
         "live",
         400},
        {"paste over http",
         {{"nonce", nonce_of('e')}, {"target", "paste"}, {"url", "http://chatgpt.com/"}},
         "live",
         400},
        {"bad digest",
         {{"nonce", nonce_of('e')}, {"target", "paste"}, {"url", "https://claude.ai/new"}, {"payload_sha256", "12"}},
         "live",
         400},
    };
    for (const Case& c : cases) {
        HttpAnswer a = service_->post("/ghost/ask-handoff", c.body, c.mode);
        EXPECT_EQ(a.status, c.status) << c.what;
        EXPECT_TRUE(a.json()["detail"].is_string() && !a.json()["detail"].get<std::string>().empty()) << c.what;
    }
    EXPECT_EQ(poll(nonce_of('e')).status, 404);
    // A stale tab is refused too.
    service_->advance_clock(std::chrono::milliseconds(kStaleMs + 300));
    EXPECT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('f'), "t1", "x")).status, 409);
    // The extension side refuses a web origin and results for unclaimed requests.
    EXPECT_EQ(extension()
                  .post_to("/frontier/handoff/claim", R"({"page_id":"t1"})", "application/json", "https://evil.example")
                  .status,
              403);
    // A fresh request, from a fresh report, for the result checks.
    ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
    ASSERT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('7'), "t1", "x")).status, 200);
    EXPECT_EQ(extension().result({{"nonce", nonce_of('7')}, {"state", "pasted"}}).status, 409);
    // The request is still unclaimed, which alone gave 409 on the line before. An unknown state
    // gets 400 instead, so the body is judged before the state of the request.
    EXPECT_EQ(extension().result({{"nonce", nonce_of('7')}, {"state", "done"}}).status, 400);
}

TEST_F(ServiceHandoff, RequestsExpireAndLeaveNoTextBehind) {
    // The marker goes out in three requests that end differently: one accepted and later expired,
    // one refused for its tab, one refused for its nonce. The search at the end therefore covers
    // text from each of these paths.
    const std::string marker = "HANDOFF-MARKER-7f3a9c";
    ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
    ASSERT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('1'), "t1", marker + " one")).status, 200);
    ASSERT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('2'), "t9", marker + " refused")).status, 409);
    ASSERT_EQ(service_->post("/ghost/ask-handoff", ask(nonce_of('1'), "t1", marker + " again")).status, 409);
    EXPECT_EQ(poll(nonce_of('1')).status, 200);
    service_->advance_clock(std::chrono::milliseconds(kExpiryMs + 300));
    EXPECT_EQ(poll(nonce_of('1')).status, 404);
    // An expired request is never handed out.
    EXPECT_EQ(extension().claim({{"page_id", "t1"}, {"wait_ms", 0}}).json()["claimed"], false);

    // Taken before the reset, because service_ cannot be asked for its folder afterwards, and kept
    // until the files have been read.
    const ServiceFolder folder = service_->folder();
    const std::string& dir = folder->path();
    service_.reset();  // stopped: the log and the database are complete
    for (const char* file : {"/backend.log", "/vexa.db", "/vexa.db-wal"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(file_bytes(dir + file).find(marker), std::string::npos);
    }
}

TEST_F(ServiceHandoff, ThePinFollowsItsThreadUntilItGoesUnseen) {
    HttpAnswer none = pin("pin_current");
    EXPECT_EQ(none.status, 409);
    EXPECT_NE(none.json()["detail"].get<std::string>().find("no selectable"), std::string::npos);

    ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
    EXPECT_EQ(pin("pin_current", nullptr, "showcase").status, 409);
    HttpAnswer pinned = pin("pin_current");
    ASSERT_EQ(pinned.status, 200) << pinned.body;
    Json answered = pinned.json()["context_gauge"];
    EXPECT_EQ(answered["monitored_page"]["pinned"], true);
    EXPECT_EQ(answered["monitored_page"]["pin_state"], "ACTIVE");
    EXPECT_EQ(answered["monitored_page"]["pin_target"]["target_identity"], "chatgpt|chatgpt.com|conversation|abc");

    // A newer focused tab of another thread does not take over.
    ASSERT_EQ(extension().report(tab("t2", "other")).status, 200);
    Json g = gauge();
    EXPECT_EQ(g["state"], "SELECTED");
    EXPECT_EQ(g["selected_page_id"], "t1");

    // The pinned tab goes quiet: stale, and the other tab still does not take over.
    for (int i = 0; i < 3; ++i) {
        // Three steps of 5 s leave t1 unseen for 15 s, which is stale but not gone. t2 reports
        // after each step, so it is fresh and focused the whole time and would be chosen if
        // staleness alone ended the pin.
        service_->advance_clock(std::chrono::milliseconds(kStaleMs / 2));
        ASSERT_EQ(extension().report(tab("t2", "other")).status, 200);
    }
    g = gauge();
    EXPECT_EQ(g["state"], "PINNED_STALE");
    EXPECT_EQ(g["monitored_page"]["pin_state"], "STALE");
    EXPECT_EQ(g["selected_page_id"], "t1");

    // The same thread reports from a new tab: the pin moves there.
    ASSERT_EQ(extension().report(tab("t3", "abc", false)).status, 200);
    // t3 is neither focused nor visible, while t2 is both. The pin can only have moved because t3
    // shows conversation "abc".
    g = gauge();
    EXPECT_EQ(g["state"], "SELECTED");
    EXPECT_EQ(g["selected_page_id"], "t3");
    EXPECT_EQ(g["monitored_page"]["pinned"], true);

    // Every tab of the thread gone: the remembered identity, then the release.
    service_->advance_clock(std::chrono::milliseconds(kGoneMs + 300));
    // About 35.3 s have passed since the pin was made, more than its 35 s, and it is still
    // remembered. The time therefore runs from a later moment than the pinning: t3's report was
    // only 20.3 s ago.
    g = gauge();
    EXPECT_EQ(g["state"], "PINNED_UNAVAILABLE");
    EXPECT_EQ(g["monitored_page"]["pin_remembered"], true);
    EXPECT_EQ(g["monitored_page"]["conversation_id"], "abc");
    EXPECT_LE(g["monitored_page"]["pin_expires_in_seconds"].get<double>(), kPinTtlMs / 1000.0);
    EXPECT_TRUE(service_->get("/background/status?mode=live").json()["frontier"]["context_pressure"].is_null());
    service_->advance_clock(std::chrono::milliseconds(kPinTtlMs - kGoneMs));
    // Now 35.3 s after t3's report, the last one from the pinned thread. The state may be anything
    // but the remembered one, and the release must give its reason.
    g = gauge();
    EXPECT_NE(g["state"], "PINNED_UNAVAILABLE");
    EXPECT_EQ(g["pin_released"]["reason"], "ttl_expired");
}

TEST_F(ServiceHandoff, UnpinReleasesThePin) {
    ASSERT_EQ(extension().report(tab("t1", "abc")).status, 200);
    ASSERT_EQ(pin("pin_current", "t1").status, 200);
    // A page that never reported cannot be pinned, and the refusal comes while t1 holds the pin.
    EXPECT_EQ(pin("pin_current", "t7").status, 409);
    HttpAnswer released = pin("unpin");
    ASSERT_EQ(released.status, 200);
    EXPECT_EQ(released.json()["pinned"], false);
    EXPECT_EQ(released.json()["context_gauge"]["monitored_page"]["pinned"], false);
    // An action the service does not know is a fault in the body, so it gets 400 and not the 409
    // of a pin that finds no tab.
    EXPECT_EQ(pin("hold").status, 400);
}

}  // namespace
}  // namespace vexa::test
