// POST /frontier/heartbeat against the running service, fed by a fake
// browser extension (raw HTTP, no local token, as the extension sends it),
// and the context_gauge and frontier parts of GET /background/status that
// the reports produce. The service runs with report windows of its own, and
// the tests move its clock through them.
#include <gtest/gtest.h>

#include <fstream>

#include "service/fake_extension.hpp"
#include "service/service_client.hpp"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

// Far longer than a test takes in real time: only the moved clock crosses them.
constexpr int kStaleMs = 10'000;
// Counted from a tab's last report, as the stale mark is, so a tab that falls silent is stale
// between 10 and 25 seconds and gone after that.
constexpr int kGoneMs = 25'000;

// A tab that is not focused is also reported as not visible. The conversation goes in only through
// the URL and title; there is no field for it, so a conversation_id in an answer was read from the
// page's address.
Json tab(const std::string& id, bool focused, const std::string& conversation) {
    return {{"page_id", id},
            {"provider", "chatgpt"},
            {"url", "https://chatgpt.com/c/" + conversation},
            {"title", "Thread " + conversation},
            {"focused", focused},
            {"visible", focused}};
}

// Each test gets a service process and folder of its own, so tabs, settings and the moved clock do
// not carry over from one test to the next.
class ServiceFrontier : public ::testing::Test {
protected:
    void SetUp() override {
        ServiceProcess::Options options;
        options.folder = make_service_folder();
        // Must be written before the service starts. The stream is a temporary that closes at the
        // end of this statement, so the whole file is on disk by then.
        std::ofstream(options.folder->path() + "/local-sources.json") << Json{
            {"frontier",
             {{"stale_after_ms", kStaleMs},
              {"gone_after_ms", kGoneMs},
              {"ambiguity_window_ms", 2000},
              {"max_tabs", 3}}}}.dump();
        service_ = ServiceProcess::start(options);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use service_
        // without checking it.
        ASSERT_NE(service_, nullptr);
    }

    // The mode goes into the query and to the client as well. EXPECT is used because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    Json status(const std::string& mode = "live") const {
        HttpAnswer a = service_->get("/background/status?mode=" + mode, mode);
        EXPECT_EQ(a.status, 200);
        return a.json();
    }
    std::string gauge_state() const { return status()["context_gauge"]["state"].get<std::string>(); }
    FakeExtension extension() const { return FakeExtension{*service_}; }

    std::unique_ptr<ServiceProcess> service_;
};

// The steps share one service and build on each other: the tab from the second step is still there
// when the third reports, so they can't be reordered or run alone.
TEST_F(ServiceFrontier, GaugeStatesFollowTheReportedTabs) {
    struct Step {
        const char* what;
        std::vector<Json> reports;
        std::chrono::milliseconds wait;
        const char* state;
        const char* frontier_state;
        // Null means the selected page is not checked, not that there must be none.
        const char* selected;
    };
    // Each step's reports are sent, then the service's clock moves by the
    // wait and the status is read.
    const Step steps[] = {
        {"nothing reported", {}, 0ms, "UNAVAILABLE", "disconnected", nullptr},
        {"one focused tab", {tab("t1", true, "aaa")}, 0ms, "SELECTED", "connected", "t1"},
        {"a background tab does not take over", {tab("t2", false, "bbb")}, 0ms, "SELECTED", "connected", "t1"},
        {"two focused tabs active together", {tab("t2", true, "bbb")}, 0ms, "AMBIGUOUS", "connected", nullptr},
        {"the heartbeats go stale", {}, std::chrono::milliseconds(kStaleMs + 400), "PERSISTED", "stale", nullptr},
        {"the tabs are gone",
         {},
         std::chrono::milliseconds(kGoneMs - kStaleMs + 400),
         "UNAVAILABLE",
         "disconnected",
         nullptr},
        {"a tab closes",
         {tab("t3", true, "ccc"), Json{{"page_id", "t3"}, {"closed", true}}},
         0ms,
         "UNAVAILABLE",
         "disconnected",
         nullptr},
    };
    for (const Step& step : steps) {
        for (const Json& r : step.reports) ASSERT_EQ(extension().report(r).status, 200) << step.what;
        service_->advance_clock(step.wait);
        Json s = status();
        const Json& gauge = s["context_gauge"];
        EXPECT_EQ(gauge["state"], step.state) << step.what;
        EXPECT_EQ(gauge["mode"], "live") << step.what;
        if (step.selected) {
            EXPECT_EQ(gauge["monitored_page"]["selected_page_id"], step.selected) << step.what;
        }
        // AMBIGUOUS and PERSISTED take the other branch: they still carry a monitored page with
        // its host, even though no tab is named as selected here.
        if (std::string(step.state) == "UNAVAILABLE") {
            EXPECT_TRUE(gauge["monitored_page"].is_null()) << step.what;
            EXPECT_EQ(gauge["candidate_count"], 0) << step.what;
        } else {
            EXPECT_EQ(gauge["monitored_page"]["url_host"], "chatgpt.com") << step.what;
            EXPECT_EQ(gauge["candidate_count"], gauge["candidates"].size()) << step.what;
        }
        EXPECT_EQ(s["frontier"]["state"], step.frontier_state) << step.what;
    }
}

// The polled answers are partly kept and written in place around what
// moves (the time, the uptime, the counters). /health reads exactly as the
// JSON writer writes it; the stats and status answers add their in-memory
// members after the kept record's, so each of their members must read as
// the writer writes it. The status' stamp must follow the clock.
TEST_F(ServiceFrontier, ThePolledAnswersReadAsTheJsonWriterWritesThem) {
    // Compact output without spaces. Invalid UTF-8 is replaced rather than thrown on, so odd text
    // ends in a failed comparison instead of an exception.
    auto written = [](const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); };
    for (const char* step : {"nothing reported", "a tab reported"}) {
        // The first pass sees an empty service; the second reports one tab and repeats the checks
        // with the page's members filled in.
        const bool quiet = std::string(step) == "nothing reported";
        if (!quiet) {
            ASSERT_EQ(extension().report(tab("t1", true, "aaa")).status, 200);
        }
        HttpAnswer health = service_->get("/health");
        ASSERT_EQ(health.status, 200);
        // Parsing the answer and writing it again must give the same bytes, so a stray space or a
        // differently formatted number in the hand-written parts fails here.
        EXPECT_EQ(health.body, written(health.json())) << step;
        for (const char* mode : {"live", "showcase", "sandbox"}) {
            for (const std::string& path :
                 std::vector<std::string>{"/stats?source=live", "/background/status?mode=" + std::string(mode)}) {
                HttpAnswer a = service_->get(path, mode);
                ASSERT_EQ(a.status, 200) << step << " " << path;
                const Json body = a.json();
                ASSERT_TRUE(body.is_object()) << step << " " << path;
                // Looks for each top-level member as the text of its key, a colon and its whole
                // value. The order of the members is left open, but everything nested inside a
                // value must match exactly.
                for (const auto& [key, value] : body.items())
                    EXPECT_NE(a.body.find(written(key) + ":" + written(value)), std::string::npos)
                        << step << " " << path << " " << key;
            }
            Json before = status(mode);
            // Three modes move the clock by 3,702 ms in all, well short of the stale mark, so the
            // tab does not change state during this test.
            service_->advance_clock(1'234ms);
            Json after = status(mode);
            EXPECT_NE(before["context_gauge"]["generated_at"], after["context_gauge"]["generated_at"]) << step << mode;
            // The stamp has just been shown to move. It is removed from both answers, through
            // pointers so that the originals change, and the rest can then be compared.
            for (Json* s : {&before, &after}) (*s)["context_gauge"].erase("generated_at");
            // Equality of the rest is asked only while no tab is reported.
            if (quiet) {
                EXPECT_EQ(before, after) << mode;
            }
        }
    }
}

// Follows one report through to the status: the fill ratio, the model evidence and the
// conversation taken from the URL must all arrive at the selected page.
TEST_F(ServiceFrontier, ThePressureOfTheSelectedPageReachesTheStatus) {
    Json report = tab("t1", true, "abc");
    report["context_pressure"] = {{"confidence", "observed"}, {"observed_fill_ratio", 0.62}, {"band", "CONSIDER"}};
    report["model_evidence"] = {{"model", "gpt-5-3"}, {"turn_count", 4}};
    ASSERT_EQ(extension().report(report).status, 200);
    Json s = status();
    const Json& frontier = s["frontier"];
    EXPECT_EQ(frontier["enabled"], true);
    EXPECT_EQ(frontier["connected"], true);
    EXPECT_EQ(frontier["last_provider"], "chatgpt");
    EXPECT_TRUE(frontier["last_signal_at"].is_string());
    const Json& p = frontier["context_pressure"];
    // Comparing doubles exactly is fine here: the ratio is only written to JSON and read back,
    // which keeps its value.
    EXPECT_EQ(p["observed_fill_ratio"], 0.62);
    EXPECT_EQ(p["page_id"], "t1");
    EXPECT_EQ(p["conversation_id"], "abc");
    EXPECT_EQ(p["has_signal"], true);
    EXPECT_EQ(p["stale"], false);
    EXPECT_EQ(frontier["runtime_diagnostics"]["heartbeat_current"], true);
    EXPECT_EQ(frontier["runtime_diagnostics"]["active_turn_model_present"], true);
    const Json& page = s["context_gauge"]["monitored_page"];
    EXPECT_EQ(page["conversation_id"], "abc");
    // The report's band says CONSIDER while the page's posture is HEALTHY: the posture is not a
    // copy of the band.
    EXPECT_EQ(page["posture"], "HEALTHY");
    EXPECT_EQ(page["identity_confidence"], 1.0);
}

TEST_F(ServiceFrontier, RefusedCallersLeaveNothingBehind) {
    // A valid report, taken further down with an accepted content type. Each refusal is therefore
    // about the origin or the content type and not about the body.
    const std::string body = tab("t-web", true, "web").dump();
    struct Case {
        const char* what;
        std::string content_type;
        std::string origin;
        int status;
    };
    const Case cases[] = {
        {"a web page's origin", "application/json", "https://evil.example", 403},
        {"an opaque origin", "application/json", "null", 403},
        {"an extension scheme without an id", "application/json", "chrome-extension://", 403},
        {"plain text", "text/plain", "", 415},
        {"a form", "application/x-www-form-urlencoded", "", 415},
        {"no content type", "", "", 415},
    };
    for (const Case& c : cases) {
        HttpAnswer a = extension().post(body, c.content_type, c.origin);
        EXPECT_EQ(a.status, c.status) << c.what;
        // Without this header a browser does not let a page from another origin read the answer.
        EXPECT_FALSE(a.has_header("access-control-allow-origin")) << c.what;
    }
    // All the cases carried the same focused tab, so a single one recorded despite its refusal
    // would show as SELECTED.
    EXPECT_EQ(gauge_state(), "UNAVAILABLE");

    // Without an Origin (an extension's background worker) and with a
    // charset parameter the report is taken.
    EXPECT_EQ(extension().post(body, "application/json; charset=utf-8", "").status, 200);
    EXPECT_EQ(gauge_state(), "SELECTED");
    // The token is still required everywhere else.
    Request settings;
    settings.path = "/settings";
    settings.with_token = false;
    // The heartbeat route alone is exempt: the settings, asked for without the token, answer 401.
    EXPECT_EQ(service_->send(settings).status, 401);
}

TEST_F(ServiceFrontier, BodiesAndTabsAreBounded) {
    Json big = tab("t1", true, "aaa");
    // The padding alone is 40,960 bytes, far more than a real report of a tab needs. The rest of
    // the body is valid, so its size is what gets it refused.
    big["padding"] = std::string(40 * 1024, 'x');
    EXPECT_EQ(extension().report(big).status, 413);
    EXPECT_EQ(extension().post("{not json").status, 400);
    // Well-formed JSON, but without a page_id there is no tab to file the report under.
    EXPECT_EQ(extension().report(Json{{"provider", "chatgpt"}}).status, 400);
    // Fills the three places set by max_tabs. The refused t1 above must not have taken one.
    for (const char* id : {"t1", "t2", "t3"}) EXPECT_EQ(extension().report(tab(id, false, id)).status, 200);
    EXPECT_EQ(extension().report(tab("t2", false, "t2")).status, 200) << "a known tab still reports";
    // Full: the tab heard from least recently (t1) gives way to a new one.
    EXPECT_EQ(extension().report(tab("t4", true, "t4")).status, 200);
    // Still three after a fourth tab was taken in, so an older one has made room. Only t4 is
    // focused, which makes it the selected page.
    EXPECT_EQ(status()["context_gauge"]["candidate_count"], 3);
    EXPECT_EQ(status()["context_gauge"]["monitored_page"]["selected_page_id"], "t4");
}

// Puts marked words into places where page text could slip in: the query, the fragment, an unknown
// top-level key, and keys nested in otherwise accepted objects.
TEST_F(ServiceFrontier, NoUnknownKeyQueryOrPageTextIsKeptOrLogged) {
    Json report = tab("t1", true, "abc");
    report["url"] = "https://chatgpt.com/c/abc?secretquery=1#secretfragment";
    report["transcript"] = "secret transcript words";
    report["context_pressure"] = {{"confidence", "observed"},
                                  {"observed_fill_ratio", 0.3},
                                  {"detail", "secret detail words"},
                                  {"messages", Json::array({"secret message words"})},
                                  {"size_evidence", {{"visible_char_count", 1200}, {"text", "secret page body"}}}};
    ASSERT_EQ(extension().report(report).status, 200);
    // The raw text is searched instead of the parsed members, so a leak is found wherever it turns
    // up.
    std::string body = service_->get("/background/status?mode=live").body;
    // The wanted parts are checked first. Otherwise a status that dropped the whole report would
    // pass the searches below.
    EXPECT_NE(body.find("\"/c/abc\""), std::string::npos);
    EXPECT_NE(body.find("visible_char_count"), std::string::npos);
    // A detail member as such is allowed; the pattern matches only one whose text begins with s,
    // as the planted one does. No ? or # may appear anywhere, so the query and fragment are cut
    // off and not just emptied.
    for (const char* word : {"secret", "transcript", "messages", "\"text\"", "\"detail\":\"s", "?", "#"})
        EXPECT_EQ(body.find(word), std::string::npos) << word;
    for (const char* word : {"secret", "transcript"})
        EXPECT_EQ(service_->log_text().find(word), std::string::npos) << word;
}

// The tab is reported once and then read in each mode. The demo answers must look as if no browser
// were connected, while live goes on showing the page.
TEST_F(ServiceFrontier, DemoModesNeverShowTheUsersPage) {
    ASSERT_EQ(extension().report(tab("t1", true, "abc")).status, 200);
    for (const char* mode : {"showcase", "sandbox"}) {
        HttpAnswer a = service_->get(std::string("/background/status?mode=") + mode, mode);
        ASSERT_EQ(a.status, 200);
        Json s = a.json();
        EXPECT_EQ(s["context_gauge"]["state"], "UNAVAILABLE") << mode;
        EXPECT_EQ(s["context_gauge"]["mode"], mode);
        EXPECT_EQ(s["frontier"]["connected"], false) << mode;
        EXPECT_TRUE(s["frontier"]["context_pressure"].is_null()) << mode;
        // Catches the page's host in members that the checks above do not name.
        EXPECT_EQ(a.body.find("chatgpt.com"), std::string::npos) << mode;
    }
    EXPECT_EQ(gauge_state(), "SELECTED") << "live still shows it";
}

TEST_F(ServiceFrontier, TheBrowserStatisticsAndWebLimitsComeFromTheReportedTabs) {
    auto frontier_stats = [&](const std::string& mode) { return service_->get("/stats?source=frontier", mode).json(); };
    auto web_limits = [&](const std::string& mode) {
        return service_->get("/stats/web_limits?source=frontier", mode).json();
    };
    // The state before any report is pinned down first, so the figures further down can only come
    // from the tabs.
    EXPECT_EQ(frontier_stats("live")["available"], false) << "nothing reported yet";
    EXPECT_EQ(web_limits("live")["chatgpt"]["source"], "unobserved");

    Json report = tab("t1", true, "abc");
    // The statistics take their tokens from this estimate and their requests from the turn_count
    // of 4.
    report["context_pressure"] = {{"confidence", "observed"}, {"estimated_tokens", 79360}, {"band", "CONSIDER"}};
    report["model_evidence"] = {{"model", "gpt-5-3"}, {"turn_count", 4}};
    ASSERT_EQ(extension().report(report).status, 200);
    Json stats = frontier_stats("live");
    EXPECT_EQ(stats["available"], true);
    // The notice for having no telemetry must give way once a tab has reported.
    EXPECT_NE(stats["detail"], "Vexa has no browser-page telemetry yet.");
    // The statistics file a chatgpt tab under openai and a claude tab under anthropic, while the
    // web limits keep the names chatgpt and claude.
    EXPECT_EQ(stats["providers"]["openai"]["requests"], 4);
    EXPECT_EQ(stats["providers"]["openai"]["tokens"], 79360);
    EXPECT_TRUE(stats["providers"]["openai"]["cost"].is_null()) << "a page has no price";
    EXPECT_TRUE(stats["providers"]["openai"]["last_activity"].is_string());
    EXPECT_EQ(stats["total_requests"], 4);
    EXPECT_FALSE(stats["providers"].contains("anthropic"));
    Json limits = web_limits("live");
    EXPECT_EQ(limits["chatgpt"]["source"], "extension");
    EXPECT_EQ(limits["chatgpt"]["limit_active"], false);
    EXPECT_EQ(limits["claude"]["source"], "unobserved");

    // A tab without figures is watched, its counts unknown rather than 0.
    ASSERT_EQ(
        extension().report({{"page_id", "t2"}, {"provider", "claude"}, {"url", "https://claude.ai/chat/x"}}).status,
        200);
    EXPECT_TRUE(frontier_stats("live")["providers"]["anthropic"]["tokens"].is_null());

    // Both tabs are on record by now, so the demo modes have something to hide.
    for (const char* mode : {"showcase", "sandbox"}) {
        EXPECT_EQ(frontier_stats(mode)["available"], false) << mode;
        EXPECT_EQ(web_limits(mode)["chatgpt"]["source"], "unobserved") << mode;
    }
}

// A GET that carries a body is never answered from the I/O thread: the
// server reads the body first and hands the request to the route's handler,
// which answers the web limits alike.
TEST_F(ServiceFrontier, WebLimitsAnswerAlikeWhenTheRequestCarriesABody) {
    // With a tab on record the answers carry real content; two empty answers would agree too
    // easily.
    ASSERT_EQ(extension().report(tab("t1", true, "abc")).status, 200);
    HttpAnswer quick = service_->get("/stats/web_limits?source=frontier");
    Request with_body;
    with_body.path = "/stats/web_limits?source=frontier";
    with_body.body = "{}";
    HttpAnswer handled = service_->send(with_body);
    ASSERT_EQ(handled.status, 200);
    EXPECT_EQ(handled.json()["chatgpt"]["source"], "extension");
    // Compares bytes and not parsed JSON, so the two ways of answering must not differ even in
    // spacing or member order.
    EXPECT_EQ(handled.body, quick.body);
}

TEST_F(ServiceFrontier, ReportsAreDroppedWhileRecordingIsOff) {
    ASSERT_EQ(extension().report(tab("t1", true, "abc")).status, 200);
    ASSERT_EQ(service_->post("/settings", {{"background_recording", {{"frontier_enabled", false}}}}).status, 200);
    // The extension still gets a 200 and learns from accepted that the report was dropped, so a
    // disabled recording does not look like an error to it.
    HttpAnswer a = extension().report(tab("t2", true, "def"));
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.json()["accepted"], false);
    Json s = status();
    EXPECT_EQ(s["frontier"]["enabled"], false);
    EXPECT_EQ(s["frontier"]["state"], "disabled");
    // The tab reported before the switch is hidden as well, not only the one sent while recording
    // was off.
    EXPECT_EQ(s["context_gauge"]["state"], "UNAVAILABLE");

    // Turning it back on shows nothing of what was reported meanwhile.
    ASSERT_EQ(service_->post("/settings", {{"background_recording", {{"frontier_enabled", true}}}}).status, 200);
    // Neither t1 nor t2 comes back: switching off also drops what was on record before, and a page
    // shows again only after a new report.
    EXPECT_EQ(gauge_state(), "UNAVAILABLE");
    EXPECT_EQ(extension().report(tab("t3", true, "ghi")).json()["accepted"], true);
    EXPECT_EQ(status()["context_gauge"]["monitored_page"]["selected_page_id"], "t3");
}

}  // namespace
}  // namespace vexa::test
