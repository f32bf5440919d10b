// The browser extension's tab reports as the service keeps them (named
// fields only, host and path of URLs) and the monitored page chosen from
// them, driven through the pure functions with a fixed clock.
#include <gtest/gtest.h>

#include "frontier/frontier_status.hpp"
#include "frontier/heartbeat_report.hpp"
#include "frontier/named_fields.hpp"
#include "frontier/tab_registry.hpp"

namespace vexa::service {
namespace {

// Drives the tab pipeline from heartbeat JSON to the status shown. report_of turns a body into a
// TabReport, FrontierTabs stores it with the time it was heard, and current, status and
// status_texts read the registry at a moment the test passes in. The selection cases skip the
// registry and hand their own TabRecords to select_monitored_page through view_of. Time enters as
// a parameter, so ages are plain differences from kNow and nothing sleeps. Within a registry test
// the steps build on one another: their order and time stamps decide which tab is evicted, stale
// or gone.
constexpr std::int64_t kNow = 1'767'400'000'000;

// The pointers lead into tabs, so that vector must outlive the view and must not grow while the
// view is in use.
std::vector<const TabRecord*> view_of(const std::vector<TabRecord>& tabs) {
    std::vector<const TabRecord*> out;
    for (const TabRecord& t : tabs) out.push_back(&t);
    return out;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A refused body fails
// the test with its message and yields an empty TabReport, so the caller's own checks still run.
TabReport report_of(const Json& body) {
    auto r = read_heartbeat_report(body, kNow);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
    return r ? *r : TabReport{};
}

struct UrlCase {
    const char* url;
    const char* host;
    const char* path;
};

class HostAndPath_ : public ::testing::TestWithParam<UrlCase> {};

TEST_P(HostAndPath_, KeepsHostAndPathOnly) {
    auto got = host_and_path_of(GetParam().url);
    EXPECT_EQ(got.host, GetParam().host);
    EXPECT_EQ(got.path, GetParam().path);
}

// Scheme and host are read without regard to case, and user info, port, query and fragment go. A
// missing path becomes "/", even when a query follows the host directly. The javascript and file
// URLs and the host with a space give two empty strings, so no piece of them is kept.
INSTANTIATE_TEST_SUITE_P(Urls, HostAndPath_,
                         ::testing::Values(UrlCase{"https://chatgpt.com/c/abc?model=x#frag", "chatgpt.com", "/c/abc"},
                                           UrlCase{"HTTPS://User:pw@ChatGPT.com:443/c/abc", "chatgpt.com", "/c/abc"},
                                           UrlCase{"https://claude.ai", "claude.ai", "/"},
                                           UrlCase{"https://gemini.google.com?x=1", "gemini.google.com", "/"},
                                           UrlCase{"javascript:alert(1)", "", ""},
                                           UrlCase{"file:///etc/passwd", "", ""},
                                           UrlCase{"https://bad host/x", "", ""}));

// Fields to keep are mixed with ones that must not get through: detail, messages, text and prompt
// are missing from the expected objects, at the nested levels too. score is left out as well,
// having come as a string.
TEST(FrontierReport, KeepsOnlyNamedFieldsOfTheRightKind) {
    TabReport r = report_of({
        {"tab_id", 17},
        {"provider", "OpenAI"},
        {"url", "https://chatgpt.com/c/abc-123?secret=1#x"},
        {"title", "  Trip\nplan  "},
        {"focused", true},
        {"transcript", "the whole conversation"},
        {"context_pressure",
         {{"observed_fill_ratio", 0.62},
          {"band", "CONSIDER"},
          {"detail", "free text"},
          {"messages", Json::array({"hello"})},
          {"score", "0.5"},
          {"size_evidence",
           {{"visible_char_count", 4000}, {"text", "page body"}, {"evidence_source", "dom_visible_lower_bound"}}}}},
        {"model_evidence", {{"selected_model", {{"model", "gpt-5-3"}, {"prompt", "x"}}}}},
    });
    // The body has no page_id, so the id is built from tab_id: 17 gives "tab-17".
    EXPECT_EQ(r.page_id, "tab-17");
    EXPECT_EQ(r.provider, "chatgpt");
    EXPECT_EQ(r.url_host, "chatgpt.com");
    EXPECT_EQ(r.url_path_head, "/c/abc-123");
    EXPECT_EQ(r.conversation_id, "abc-123");
    EXPECT_EQ(r.title_trunc, "Trip plan");
    EXPECT_TRUE(r.focused);
    // The body has no visible key, yet the focused tab reads as visible.
    EXPECT_TRUE(r.visible);
    // Comparing whole objects makes a leaked extra key fail just as a lost one does.
    EXPECT_EQ(
        r.context_pressure,
        (Json{{"observed_fill_ratio", 0.62},
              {"band", "CONSIDER"},
              {"size_evidence", {{"visible_char_count", 4000}, {"evidence_source", "dom_visible_lower_bound"}}}}));
    EXPECT_EQ(r.model_evidence, (Json{{"selected_model", {{"model", "gpt-5-3"}}}}));
}

// Four ways to have no usable id: none at all, one with a space, one of 81 characters, and a
// boolean. Each must be refused with the same message, while a body that is not an object gets a
// different one.
TEST(FrontierReport, RefusesAReportWithoutAUsablePageId) {
    for (const Json& body : {Json{{"provider", "chatgpt"}}, Json{{"page_id", "a b"}},
                             Json{{"page_id", std::string(81, 'a')}}, Json{{"page_id", true}}}) {
        auto r = read_heartbeat_report(body, kNow);
        ASSERT_FALSE(r.has_value()) << body.dump();
        EXPECT_EQ(r.error().message, kReportNoPageId);
    }
    EXPECT_EQ(read_heartbeat_report(Json::array(), kNow).error().message, kReportNotObject);
}

// Lengths count bytes. The last case holds four bytes, the final two forming one character: a
// limit of 3 would keep half of it, so the result stops after "ab".
TEST(FrontierReport, CleansTextsAndBoundsThem) {
    // The control byte and the tab together become one space, the three spaces shrink to one, and
    // the trailing newline goes.
    EXPECT_EQ(clean_text("a\x01\tb   c\n"), "a b c");
    std::string long_text(500, 'x');
    EXPECT_EQ(clean_text(long_text).size(), kMaxKeptText);
    // A cut never ends inside a multi-byte character.
    EXPECT_EQ(clean_text("ab\xC3\xA9", 3), "ab");
}

TEST(FrontierReport, ActivityTimesAreNeverInTheFuture) {
    // A browser clock a minute ahead is held to the service's own time.
    EXPECT_EQ(report_of({{"page_id", "p"}, {"last_activity_at", kNow + 60'000}}).last_activity_ms, kNow);
    // A number this small is taken as seconds and multiplied by 1000, which lands ten seconds
    // before kNow.
    EXPECT_EQ(report_of({{"page_id", "p"}, {"last_activity_at", 1'767'399'990}}).last_activity_ms, 1'767'399'990'000);
    EXPECT_EQ(report_of({{"page_id", "p"}, {"last_activity_at", "2026-01-02T23:59:50Z"}}).last_activity_ms,
              1'767'398'390'000);
}

// ---- selection ---------------------------------------------------------------

FrontierWindows short_windows() {
    // The cases below lean on these sizes: a heartbeat 4'000 ms old is stale but not gone,
    // activity times 1'500 ms apart are too close to call while 19'000 apart are not, and a fourth
    // tab exceeds the cap.
    FrontierWindows w;
    w.stale_after_ms = 2'000;
    w.gone_after_ms = 6'000;
    w.selection_window_ms = 60'000;
    w.ambiguity_window_ms = 3'000;
    w.max_tabs = 3;
    return w;
}

// Times are given as ages, which the test subtracts from kNow; a larger age means longer ago. An
// empty conversation means the page shows none.
struct TabSpec {
    const char* id;
    bool focused;
    std::int64_t heartbeat_age_ms;
    std::int64_t activity_age_ms;
    const char* conversation;
};

struct SelectionCase {
    const char* name;
    std::vector<TabSpec> tabs;
    const char* state;
    const char* posture;
    const char* selected;  // "" for none
};

class Selection_ : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(Selection_, ChoosesTheMonitoredPage) {
    std::vector<TabRecord> tabs;
    for (const TabSpec& t : GetParam().tabs) {
        TabRecord rec;
        rec.report.page_id = t.id;
        rec.report.provider = "chatgpt";
        rec.report.url_host = "chatgpt.com";
        rec.report.url_path_head = std::string("/c/") + t.conversation;
        rec.report.conversation_id = t.conversation;
        rec.report.focused = t.focused;
        rec.report.visible = t.focused;
        rec.last_heartbeat_ms = kNow - t.heartbeat_age_ms;
        rec.activity_ms = kNow - t.activity_age_ms;
        tabs.push_back(rec);
    }
    // The records go in directly, without the registry's pruning or cap.
    PageSelection sel = select_monitored_page(view_of(tabs), kNow, short_windows());
    EXPECT_EQ(sel.state, GetParam().state);
    EXPECT_EQ(sel.posture, GetParam().posture);
    // The chosen page is the first in ranked. With no tabs ranked is empty, and front() must not
    // be called on it.
    EXPECT_EQ(sel.ranked.empty() ? std::string() : sel.ranked.front().tab->report.page_id, GetParam().selected);
}

// Freshness ranks first, then focus, then activity. In fresh_beats_stale the focused a loses
// because its heartbeat is 4'000 ms old against a limit of 2'000. In focused_beats_recent b wins
// although its activity is 49'900 ms older. With equal focus, 1'000 and 2'500 differ by less than
// 3'000, so the state is AMBIGUOUS, though a still leads. A page without a conversation can be
// SELECTED, but its posture is WATCH.
INSTANTIATE_TEST_SUITE_P(
    States, Selection_,
    ::testing::Values(
        SelectionCase{"none", {}, "UNAVAILABLE", "UNKNOWN", ""},
        SelectionCase{"one_fresh", {{"a", true, 500, 1000, "c1"}}, "SELECTED", "HEALTHY", "a"},
        SelectionCase{"focused_beats_recent",
                      {{"a", false, 100, 100, "c1"}, {"b", true, 500, 50'000, "c2"}},
                      "SELECTED",
                      "HEALTHY",
                      "b"},
        SelectionCase{"close_activity_same_focus",
                      {{"a", false, 100, 1000, "c1"}, {"b", false, 200, 2500, "c2"}},
                      "AMBIGUOUS",
                      "WATCH",
                      "a"},
        SelectionCase{"far_activity_same_focus",
                      {{"a", false, 100, 1000, "c1"}, {"b", false, 200, 20'000, "c2"}},
                      "SELECTED",
                      "HEALTHY",
                      "a"},
        SelectionCase{"fresh_beats_stale",
                      {{"a", true, 4000, 100, "c1"}, {"b", false, 100, 30'000, "c2"}},
                      "SELECTED",
                      "HEALTHY",
                      "b"},
        SelectionCase{
            "all_stale", {{"a", true, 4000, 4000, "c1"}, {"b", false, 5000, 5000, "c2"}}, "PERSISTED", "WATCH", "a"},
        SelectionCase{"no_conversation", {{"a", true, 100, 100, ""}}, "SELECTED", "WATCH", "a"}),
    [](const ::testing::TestParamInfo<SelectionCase>& param) { return std::string(param.param.name); });

// The cap is three tabs, and each upsert is stamped one millisecond after the last so that the
// order of hearing is clear. At the end the youngest tab, e, was heard at kNow + 5; at kNow +
// 6'006 its age is 6'001, one past the gone window.
TEST(FrontierTabsRegistry, DropsGoneTabsCapsTheCountAndRemovesClosedOnes) {
    FrontierTabs tabs(short_windows());
    auto tab = [](const char* id) {
        TabReport r;
        r.page_id = id;
        return r;
    };
    auto ids = [&](std::int64_t now) {
        std::string out;
        for (const auto& t : tabs.current(now)) out += t.report.page_id;
        return out;
    };
    EXPECT_EQ(tabs.upsert(tab("a"), kNow), UpsertOutcome::Stored);
    EXPECT_EQ(tabs.upsert(tab("b"), kNow + 1), UpsertOutcome::Stored);
    EXPECT_EQ(tabs.upsert(tab("c"), kNow + 2), UpsertOutcome::Stored);
    EXPECT_EQ(tabs.upsert(tab("a"), kNow + 3), UpsertOutcome::Stored) << "a known tab is always updated";
    // Full: the tab heard from least recently (b, now that a spoke again) gives way.
    EXPECT_EQ(tabs.upsert(tab("d"), kNow + 4), UpsertOutcome::Stored);
    EXPECT_EQ(ids(kNow + 4), "acd");
    // c was last heard at kNow + 2, a at + 3 and d at + 4, so this time c gives way.
    EXPECT_EQ(tabs.upsert(tab("e"), kNow + 5), UpsertOutcome::Stored);
    EXPECT_EQ(ids(kNow + 5), "ade");
    TabReport closed = tab("d");
    closed.closed = true;
    EXPECT_EQ(tabs.upsert(closed, kNow + 5), UpsertOutcome::Removed);
    EXPECT_EQ(tabs.current(kNow + 5).size(), 2u);
    // Past the gone window every tab is dropped.
    EXPECT_TRUE(tabs.current(kNow + 6'006).empty());
}

// A missing key and an explicit null mean different things: without context_pressure the stored
// value survives, while null clears it.
TEST(FrontierTabsRegistry, AReportWithoutAnObservationKeepsThePreviousOne) {
    FrontierTabs tabs(short_windows());
    TabReport first = report_of({{"page_id", "p"}, {"context_pressure", {{"band", "BUILDING"}}}});
    tabs.upsert(first, kNow);
    tabs.upsert(report_of({{"page_id", "p"}, {"focused", true}}), kNow + 500);
    auto kept = tabs.current(kNow + 500);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].report.context_pressure, (Json{{"band", "BUILDING"}}));
    // The signal keeps the time of the report that brought it, although a heartbeat arrived 500 ms
    // later.
    EXPECT_EQ(kept[0].last_signal_ms, kNow);
    tabs.upsert(report_of({{"page_id", "p"}, {"context_pressure", nullptr}}), kNow + 900);
    EXPECT_TRUE(tabs.current(kNow + 900)[0].report.context_pressure.is_null());
}

// The gate decides the frontier state word, live_only or disabled, while the gauge reads
// UNAVAILABLE under both and still names the mode it was asked for.
TEST(FrontierStatus, LiveDataStaysOutOfDemoModesAndOffRecording) {
    std::vector<TabRecord> none;
    for (auto [mode, gate, state] : {std::tuple{AppMode::Showcase, FrontierGate::DemoMode, "live_only"},
                                     std::tuple{AppMode::Live, FrontierGate::RecordingOff, "disabled"}}) {
        auto parts = frontier_status(view_of(none), mode, gate, true, kNow, short_windows());
        EXPECT_EQ(parts.context_gauge["state"], "UNAVAILABLE");
        EXPECT_EQ(parts.context_gauge["mode"], app_mode_word(mode));
        EXPECT_TRUE(parts.context_gauge["monitored_page"].is_null());
        EXPECT_EQ(parts.frontier["state"], state);
        EXPECT_EQ(parts.frontier["connected"], false);
        EXPECT_TRUE(parts.frontier["context_pressure"].is_null());
    }
    // Recording is on unless switched off: an empty settings object enables it. The outer enabled
    // flag outranks frontier_enabled, so false and true together give false.
    EXPECT_TRUE(frontier_recording_enabled(Json::object()));
    EXPECT_FALSE(frontier_recording_enabled({{"background_recording", {{"frontier_enabled", false}}}}));
    EXPECT_FALSE(
        frontier_recording_enabled({{"background_recording", {{"enabled", false}, {"frontier_enabled", true}}}}));
}

// The tab was heard at kNow - 1000. At kNow it is 1'000 ms old and fresh; at kNow + 3000 it is
// 4'000 ms old, past the stale limit of 2'000 but short of the gone limit of 6'000, so it stays on
// show.
TEST(FrontierStatus, TheSelectedTabsPressureCarriesItsPageIdentity) {
    FrontierTabs tabs(short_windows());
    tabs.upsert(report_of({{"page_id", "p1"},
                           {"provider", "chatgpt"},
                           {"url", "https://chatgpt.com/c/abc"},
                           {"focused", true},
                           {"context_pressure", {{"confidence", "observed"}, {"observed_fill_ratio", 0.4}}},
                           {"model_evidence", {{"model", "gpt-5-3"}, {"turn_count", 3}}}}),
                kNow - 1000);
    auto parts = tabs.status(AppMode::Live, FrontierGate::Shown, true, kNow);
    const Json& p = parts.frontier["context_pressure"];
    EXPECT_EQ(p["page_id"], "p1");
    // Reports store this provider as chatgpt; the status writes it as openai.
    EXPECT_EQ(p["provider"], "openai");
    EXPECT_EQ(p["conversation_id"], "abc");
    EXPECT_EQ(p["has_signal"], true);
    EXPECT_EQ(p["stale"], false);
    EXPECT_EQ(p["model"], "gpt-5-3");
    EXPECT_EQ(parts.frontier["connected"], true);
    EXPECT_EQ(parts.frontier["runtime_diagnostics"]["active_turn_model_present"], true);
    EXPECT_EQ(parts.frontier["runtime_diagnostics"]["model_readout_source"], "active_turn_model");
    EXPECT_EQ(parts.context_gauge["monitored_page"]["identity_confidence"], 1.0);
    EXPECT_EQ(parts.context_gauge["monitored_page"]["signal_confidence"], 1.0);
    EXPECT_EQ(parts.context_gauge["candidate_count"], 1);

    // Stale: the tab is kept as PERSISTED and its pressure reads stale.
    auto later = tabs.status(AppMode::Live, FrontierGate::Shown, true, kNow + 3000);
    EXPECT_EQ(later.context_gauge["state"], "PERSISTED");
    EXPECT_EQ(later.frontier["context_pressure"]["stale"], true);
    EXPECT_EQ(later.frontier["state"], "stale");
    EXPECT_EQ(later.frontier["runtime_diagnostics"]["heartbeat_freshness"], "stale");
}

// The written status parts read exactly as the status built whole and
// written, in every mode, gate and switch, at moments whose stamps differ
// in every field, while no page is shown and once one is, through a pin
// and its release (the release must show, so no page is not enough).
TEST(FrontierStatus, TheWrittenPartsAreTheStatusBuiltWhole) {
    FrontierWindows w = short_windows();
    // The pin must outlast the tab, which is gone after 6'000 ms, and run out before the steps at
    // kNow + 20'000.
    w.pin_ttl_ms = 10'000;
    FrontierTabs tabs(w);
    // Offsets within the tabs' windows, and one a day and more away (which
    // prunes every tab) for the steps that show no page anyway.
    const std::vector<std::int64_t> near = {0, 1, 999, 1'234};
    std::vector<std::int64_t> far = near;
    // One day plus 1 h 2 min 3.004 s, so day, hour, minute, second and millisecond all change.
    far.push_back(86'400'000 + 3'723'004);
    // Compares two routes to the same text, status_texts and status written out by
    // status_texts_of, for 18 combinations of mode, gate and switch at each moment. Both are asked
    // at the same now, since the text depends on it.
    auto same_everywhere = [&](const char* step, std::int64_t base, const std::vector<std::int64_t>& moments) {
        for (AppMode mode : {AppMode::Live, AppMode::Showcase, AppMode::Sandbox})
            for (FrontierGate gate : {FrontierGate::Shown, FrontierGate::DemoMode, FrontierGate::RecordingOff})
                for (bool recording : {true, false})
                    for (std::int64_t offset : moments) {
                        const std::int64_t now = base + offset;
                        FrontierStatusTexts texts = tabs.status_texts(mode, gate, recording, now);
                        FrontierStatusTexts whole = status_texts_of(tabs.status(mode, gate, recording, now));
                        SCOPED_TRACE(std::string(step) + " " + std::string(app_mode_word(mode)) + " gate " +
                                     std::to_string(static_cast<int>(gate)) + " at " + std::to_string(now));
                        EXPECT_EQ(texts.context_gauge, whole.context_gauge);
                        EXPECT_EQ(texts.frontier, whole.frontier);
                    }
    };
    same_everywhere("no tab", kNow, far);
    tabs.upsert(report_of({{"page_id", "p1"}, {"url", "https://chatgpt.com/c/abc"}, {"focused", true}}), kNow);
    // Needs the near offsets: a far one would prune p1, and the pin step after it would find no
    // tab.
    same_everywhere("one tab", kNow, near);
    ASSERT_TRUE(tabs.pin(std::string("p1"), kNow).has_value());
    same_everywhere("pinned", kNow, near);
    // The tab is gone and the pin stands for it; then the pin runs out.
    same_everywhere("pinned, tab gone", kNow + 7'000, near);
    // Proves that the step above really ran on the pin alone: 7'000 ms is past the tab's gone
    // window but inside the pin's 10'000.
    ASSERT_TRUE(tabs.current(kNow + 7'000).empty());
    FrontierStatusTexts released = tabs.status_texts(AppMode::Live, FrontierGate::Shown, true, kNow + 20'000);
    EXPECT_NE(released.context_gauge.find("\"pin_released\""), std::string::npos) << released.context_gauge;
    same_everywhere("released", kNow + 20'000, near);
    tabs.unpin();
    same_everywhere("unpinned", kNow + 20'000, far);
    // kNow is 2026-01-03T00:26:40Z, and 20 seconds more give this stamp.
    EXPECT_EQ(
        Json::parse(
            tabs.status_texts(AppMode::Live, FrontierGate::Shown, true, kNow + 20'000).context_gauge)["generated_at"],
        "2026-01-03T00:27:00.000Z");
}

}  // namespace
}  // namespace vexa::service
