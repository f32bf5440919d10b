// The surfaces in the real test shell, over the real backend, under a virtual
// 1920x1080 display and a private session bus: default places and sizes,
// pages and injected globals, show/hide/toggle keeping their windows, stored
// places applied and moves stored, the resize commands, blocked navigations,
// the global shortcuts (turned on for this identity by the test-only
// VEXA_TEST_GLOBAL_SHORTCUTS=1) and the desktop commands' replies.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/automation.hpp"
#include "platform/other_x_client.hpp"
#include "shell/desktop_fixture.hpp"
#include "shell/surfaces_x11.hpp"
#include "shell/x11_close.hpp"
#include "support/atomic_file.hpp"

namespace vexa::shell::test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Nothing reads the value. The call is made for its effect, during static initialisation and so
// before the tests run.
const bool kWrapped = rerun_under_virtual_display("VEXA_SURFACES_DESKTOP_WRAPPED");

// Polls until the window has the wanted rectangle and returns the last reading, also after a
// timeout. An empty result means the window was not mapped at the last poll, so a caller can tell
// a missing window from a misplaced one.
std::optional<WindowRect> rect_when(const std::string& title, const WindowRect& want) {
    std::optional<WindowRect> seen;
    eventually([&] {
        seen = mapped_window_rect(title);
        return seen == want;
    });
    return seen;
}

// All four numbers must match. A failed ASSERT leaves only this helper, so the calling test goes
// on with its next line.
void expect_rect(const std::string& title, WindowRect want) {
    const auto seen = rect_when(title, want);
    ASSERT_TRUE(seen) << title << " is not mapped";
    EXPECT_EQ(*seen, want) << title << " at " << seen->x << "," << seen->y << " " << seen->width << "x" << seen->height;
}

// The cockpit and mini cockpit pages size their windows to their own form
// once loaded, so their default place is checked by its corner alone (and the
// mini bar by its fixed height).
void expect_origin(const std::string& title, int x, int y, std::optional<int> height = std::nullopt) {
    // Kept outside the polling so that a failure can report the last rectangle read. The width is
    // not compared, and the height only when one is given.
    std::optional<WindowRect> seen;
    const bool placed = eventually([&] {
        seen = mapped_window_rect(title);
        return seen && seen->x == x && seen->y == y && (!height || seen->height == *height);
    });
    ASSERT_TRUE(seen) << title << " is not mapped";
    EXPECT_TRUE(placed) << title << " at " << seen->x << "," << seen->y << " " << seen->width << "x" << seen->height;
}

// Waits until a page's own sizing of its window is over (the size holds still
// for a while), so a resize command is not raced by it.
void wait_until_settled(const std::string& title) {
    std::optional<WindowRect> last = mapped_window_rect(title);
    // Counts equal readings in a row and falls back to 0 on a change; 16 polls at 50 ms make 0.8 s
    // of rest. Two empty readings are equal as well, so an unmapped window counts as settled: open
    // the window before waiting on it.
    int steady = 0;
    // The result is not looked at. A window still changing after 15 s fails nothing here, and the
    // checks that follow decide.
    eventually(
        [&] {
            const auto now = mapped_window_rect(title);
            steady = now == last ? steady + 1 : 0;
            last = now;
            return steady >= 16;  // 16 polls 50 ms apart
        },
        15s);
}

void xdotool(const std::vector<std::string>& args) {
    std::string command = "xdotool";
    // Single quotes keep a pattern such as ^Vexa HALO$ one word and stop the shell from treating $
    // specially. An argument must therefore not contain a single quote itself.
    for (const auto& a : args) command += " '" + a + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(SurfacesDesktop, EverySurfaceHasItsPageGlobalsAndDefaultPlace) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    // The regex match below points into this string, so it has to be a named variable that lives
    // as long as the match is read.
    const std::string log = shell.log();
    std::smatch port;
    ASSERT_TRUE(std::regex_search(log, port, std::regex("Backend reported healthy on port ([0-9]+)\\."))) << log;
    // Each page must have been given exactly this base, built from the port the launcher logged
    // for this run.
    const std::string api_base = "http://127.0.0.1:" + port[1].str();
    for (const std::string& line : {std::string("Main window created."), std::string("Main window shown."),
                                    std::string("Main window focused."), std::string("Tray created."),
                                    "global shortcuts disabled for non-production identity " + shell.home.identifier})
        EXPECT_EQ(count_text(log, line), 1) << line;
    // This shell is started without the test variable for the shortcuts, so not one registration
    // line may appear.
    EXPECT_EQ(count_text(log, "shortcut registered."), 0);

    const auto hidden = shell.windows();
    // Comparing whole maps checks the set of windows as well as their visibility: the five
    // surfaces exist already but are hidden, and a seventh window would fail.
    EXPECT_EQ(hidden, (std::map<std::string, bool>{{"assistant", false},
                                                   {"cockpit", false},
                                                   {"cockpit-mini", false},
                                                   {"ghost", false},
                                                   {"halo", false},
                                                   {"main", true}}));

    // One script gathers everything as a single object. The filter keeps the order of its own
    // list, so the expected flags must follow it too: for HALO the cockpit flag comes first, then
    // its own.
    const std::string probe =
        "return {href: location.href, base: window.__VEXA_API_BASE, token: window.__VEXA_LOCAL_TOKEN, flags: "
        "['__VEXA_COCKPIT_WINDOW__', '__VEXA_HALO_WINDOW__', '__VEXA_GHOST_WINDOW__', '__VEXA_ASSISTANT_WINDOW__']"
        ".filter((f) => f in window)}";
    const struct {
        const char* label;
        const char* page;
        std::vector<std::string> flags;
    } pages[] = {
        {"main", "index.html", {}},
        {"cockpit", "cockpit.html", {"__VEXA_COCKPIT_WINDOW__"}},
        {"cockpit-mini", "cockpit-mini.html", {"__VEXA_COCKPIT_WINDOW__"}},
        {"halo", "halo.html", {"__VEXA_COCKPIT_WINDOW__", "__VEXA_HALO_WINDOW__"}},
        {"ghost", "ghost.html", {"__VEXA_COCKPIT_WINDOW__", "__VEXA_GHOST_WINDOW__"}},
        {"assistant", "assistant.html", {"__VEXA_ASSISTANT_WINDOW__"}},
    };
    std::optional<std::string> token;
    for (const auto& p : pages) {
        // With exceptions turned off, a reply that is not JSON gives a discarded value instead of
        // throwing a parse error.
        const json seen = json::parse(shell.eval(p.label, probe), nullptr, false);
        EXPECT_EQ(seen["href"], std::string("vexa-app://localhost/") + p.page);
        EXPECT_EQ(seen["base"], api_base) << p.label;
        EXPECT_EQ(seen["flags"], json(p.flags)) << p.label;
        ASSERT_TRUE(seen["token"].is_string()) << p.label;
        EXPECT_TRUE(std::regex_match(seen["token"].get<std::string>(), std::regex("[0-9a-f]{64}")));
        // Empty for the first page, so comparing starts with the second. Each page is held against
        // the one before it, which makes all six equal.
        if (token) {
            EXPECT_EQ(*token, seen["token"].get<std::string>()) << "one token for every page";
        }
        token = seen["token"].get<std::string>();
    }

    // The places follow from the 1920 pixel width. Cockpit, HALO and Ghost end 24 from the right
    // edge: 1136 + 760, 1656 + 240 and 1636 + 260 all give 1896. The mini cockpit and the
    // assistant are centred on 960: 690 + 540 / 2 and 770 + 380 / 2. The Ghost starts 20 below the
    // HALO, at 104 + 240 + 20 = 364.
    const struct {
        const char* command;
        const char* title;
        WindowRect place;
    } opened[] = {
        {"open_detached_cockpit", "Vexa Cockpit", {1136, 24, 760, 430}},
        {"open_mini_cockpit", "Vexa Mini", {690, 24, 540, 56}},
        {"open_halo_cockpit", "Vexa HALO", {1656, 104, 240, 240}},
        {"open_ghost_window", "Vexa Ghost", {1636, 364, 260, 180}},
        {"open_detached_assistant", "Vexa Assistant", {770, 84, 380, 460}},
    };
    for (const auto& o : opened) {
        EXPECT_EQ(shell.invoke("main", o.command), kOk) << o.command;
        const std::string title = o.title;
        if (title == "Vexa Cockpit") expect_origin(title, o.place.x, o.place.y);
        else if (title == "Vexa Mini") expect_origin(title, o.place.x, o.place.y, o.place.height);
        else expect_rect(title, o.place);
    }
    const auto main_rect = mapped_window_rect("Vexa-Monitor");
    ASSERT_TRUE(main_rect);
    EXPECT_GE(main_rect->width, 1600);
    EXPECT_GE(main_rect->height, 980);
    EXPECT_EQ(shell.windows().size(), 6u) << "opening reused the prewarmed windows";
}

TEST(SurfacesDesktop, ToggleShowAndHideKeepTheWindowAndOnlyTheMiniCockpitIsDestroyedOnClose) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    // A global lives only as long as the page's document. Reading it back tells a kept page, which
    // still has the text, from a reloaded or rebuilt one, which answers null.
    const std::string mark = "window.__kept = 'same page'; return 1";
    const std::string kept = "return window.__kept || null";
    const auto booted = [&](const char* label) {
        // eval answers with JSON text, so the boolean is compared as the string "true" and a
        // string result has quotes around it.
        return eventually([&] { return shell.eval(label, "return window.__VEXA_SURFACE_BOOTED__ === true") == "true"; },
                          30s);
    };
    ASSERT_TRUE(booted("halo"));
    ASSERT_EQ(shell.eval("halo", mark), "1");

    // The HALO is still hidden from the start, so this must succeed without changing anything. The
    // toggles then begin from hidden, which gives shown, hidden, shown.
    EXPECT_EQ(shell.invoke("main", "hide_halo_cockpit"), kOk);
    const std::vector<bool> toggled = {true, false, true};
    for (bool visible : toggled) {
        EXPECT_EQ(shell.invoke("cockpit-mini", "toggle_halo_cockpit"), kOk);
        EXPECT_TRUE(eventually([&] { return shell.windows()["halo"] == visible; })) << visible;
        // The shell's own record is checked against the windows the display really has mapped, so
        // the two cannot drift apart unnoticed.
        EXPECT_EQ(count_mapped_windows("Vexa HALO"), visible ? 1 : 0);
    }
    EXPECT_EQ(shell.eval("halo", kept), "\"same page\"");
    // Hiding and opening again from different pages must also keep the document, so the mark set
    // before the toggles is still there.
    EXPECT_EQ(shell.invoke("halo", "hide_halo_cockpit"), kOk);
    EXPECT_EQ(shell.invoke("main", "open_halo_cockpit"), kOk);
    EXPECT_EQ(shell.eval("halo", kept), "\"same page\"");

    // A page that never booted is reloaded when shown again.
    ASSERT_EQ(shell.eval("assistant", "delete window.__VEXA_SURFACE_BOOTED__; window.__kept = 'old'; return 1"), "1");
    EXPECT_EQ(shell.invoke("main", "open_detached_assistant"), kOk);
    // Both halves are needed: the flag, deleted above, shows that a page has booted again, and the
    // missing mark shows that it is a new document.
    EXPECT_TRUE(eventually([&] {
        return shell.eval("assistant", "return window.__VEXA_SURFACE_BOOTED__ === true && !window.__kept") == "true";
    }));

    // Closing hides the detached surfaces; the mini cockpit is destroyed and rebuilt.
    EXPECT_EQ(shell.invoke("main", "open_mini_cockpit"), kOk);
    ASSERT_TRUE(booted("cockpit-mini"));
    ASSERT_EQ(shell.eval("cockpit-mini", mark), "1");
    // The close requests below go to mapped windows, and each must find exactly one. The HALO and
    // the assistant were opened earlier, so only the mini cockpit has to be waited for.
    ASSERT_TRUE(eventually([] { return count_mapped_windows("Vexa Mini") == 1; }));
    for (const char* title : {"Vexa HALO", "Vexa Mini", "Vexa Assistant"})
        EXPECT_EQ(request_close_of_mapped_windows(title), 1) << title;
    EXPECT_TRUE(eventually([&] { return shell.windows().count("cockpit-mini") == 0; })) << "mini cockpit destroyed";
    // Indexing the map gives false for a missing label as well, so this alone would also accept a
    // destroyed window. The next line checks that the HALO still exists.
    EXPECT_TRUE(eventually([&] { return !shell.windows()["halo"] && !shell.windows()["assistant"]; }));
    EXPECT_EQ(shell.windows().count("halo"), 1u);
    EXPECT_EQ(shell.eval("halo", kept), "\"same page\"") << "hidden, not rebuilt";

    EXPECT_EQ(shell.invoke("main", "hide_mini_cockpit"), kOk) << "hiding an absent window is fine";
    EXPECT_EQ(shell.windows().count("cockpit-mini"), 0u) << "and builds nothing";
    EXPECT_EQ(shell.invoke("main", "open_mini_cockpit"), kOk);
    expect_origin("Vexa Mini", 690, 24, 56);
    EXPECT_EQ(shell.eval("cockpit-mini", kept), "null") << "a new page";
}

TEST(SurfacesDesktop, StoredPlacesAreCheckedAndAppliedAndMovesAndResizesAreStored) {
    RunningShell shell;
    // The records have to be on disk before the shell starts, so the test makes the data directory
    // itself.
    std::filesystem::create_directories(shell.home.data_dir());
    const auto write = [&](const char* name, const json& record) {
        ASSERT_TRUE(write_file_atomic(shell.home.data_dir() + "/" + name, record.dump(2)));
    };
    // The position lies outside the 1920x1080 display. The window must go to its default corner
    // while the record in the file stays as it is.
    write("cockpit_prefs.json", {{"expanded", true},
                                 {"opacity", 0.8},
                                 {"pinned", false},
                                 {"currentMode", "live"},
                                 {"position", {{"x", 5000}, {"y", 5000}}}});
    // The size is out of range both ways. The window is expected at 100x400, so 50 is raised to
    // 100 and 900 is cut to 400, while the position 300,200 is used as stored.
    write("halo_prefs.json", {{"gaugeCount", 1},
                              {"gauges", json::array()},
                              {"gaugeBinding", nullptr},
                              {"position", {{"x", 300}, {"y", 200}}},
                              {"size", {{"width", 50}, {"height", 900}}}});
    // With x at -5000 the place cannot be reached. The window is then expected at its default
    // place and also its default size of 260x180, so the stored 999x999 is not used either.
    const json ghost = {{"position", {{"x", -5000}, {"y", 0}}}, {"size", {{"width", 999}, {"height", 999}}}};
    write("ghost_prefs.json", ghost);
    shell.start();
    shell.wait_for_pages();

    EXPECT_EQ(count_text(shell.log(), "Cockpit position 5000x5000 was off-screen. Resetting to default."), 1);
    EXPECT_EQ(shell.pref_file("cockpit_prefs.json")["position"], (json{{"x", 5000}, {"y", 5000}})) << "file kept";
    EXPECT_EQ(shell.invoke("main", "open_detached_cockpit"), kOk);
    expect_origin("Vexa Cockpit", 1136, 24);
    EXPECT_EQ(shell.invoke("main", "open_halo_cockpit"), kOk);
    expect_rect("Vexa HALO", {300, 200, 100, 400});
    EXPECT_EQ(shell.pref_file("ghost_prefs.json"), ghost) << "an unreachable Ghost place is not rewritten";
    EXPECT_EQ(shell.invoke("main", "open_ghost_window"), kOk);
    expect_rect("Vexa Ghost", {1636, 364, 260, 180});

    // Resize commands: clamps, then the top-centre place, which the move handler stores.
    // First the page's own request for its default form (690x340) must have landed.
    std::optional<WindowRect> seen;
    // The streamed text is built only on failure and after the polling, so it shows the last size
    // read.
    EXPECT_TRUE(eventually(
        [&] {
            seen = mapped_window_rect("Vexa Cockpit");
            return seen && seen->width == 690 && seen->height == 340;
        },
        30s))
        << "the cockpit page sized its window to its default form; last seen "
        << (seen ? std::to_string(seen->width) + "x" + std::to_string(seen->height) : std::string("no window"));
    wait_until_settled("Vexa Cockpit");
    // Width 100 is raised to 320 and height 30 to 56. Centring the new width gives x = (1920 -
    // 320) / 2 = 800.
    EXPECT_EQ(shell.invoke("cockpit", "resize_cockpit", "{width: 100, height: 30, placement: 'topCenter'}"), kOk);
    expect_rect("Vexa Cockpit", {800, 24, 320, 56});
    EXPECT_TRUE(eventually([&] {
        return shell.pref_file("cockpit_prefs.json")["position"] == json{{"x", 800}, {"y", 24}};
    })) << shell.pref_file("cockpit_prefs.json").dump();
    EXPECT_EQ(shell.pref_file("cockpit_prefs.json")["expanded"], true) << "the other fields stay";
    // The placement is matched by exact case, so this one does not count: x stays 800, where
    // centring a width of 760 would give 580. The missing width becomes 760, and without the
    // top-centre placement the height 30 is raised to 200 instead of 56.
    EXPECT_EQ(shell.invoke("cockpit", "resize_cockpit", "{height: 30, placement: 'topcenter'}"), kOk);
    expect_rect("Vexa Cockpit", {800, 24, 760, 200});
    // The upper limits: 5000 by 5000 is cut to 1040x720, and without a placement the corner does
    // not move.
    EXPECT_EQ(shell.invoke("cockpit", "resize_cockpit", "{width: 5000, height: 5000}"), kOk);
    expect_rect("Vexa Cockpit", {800, 24, 1040, 720});
    EXPECT_EQ(shell.invoke("main", "open_mini_cockpit"), kOk);
    wait_until_settled("Vexa Mini");
    // The mini page sizes its bar to its content once loaded; on a loaded
    // machine that request can land after the test's, so the test's command
    // is sent again until its size holds.
    const auto mini_resized = [&](const char* args, WindowRect want) {
        std::optional<WindowRect> mini;
        // The first match ends the helper. After five tries the last rectangle read is reported,
        // and a failed ASSERT leaves only this lambda, not the test.
        for (int attempt = 0; attempt < 5; ++attempt) {
            EXPECT_EQ(shell.invoke("cockpit-mini", "resize_mini_cockpit", args), kOk);
            mini = rect_when("Vexa Mini", want);
            if (mini == want) return;
        }
        ASSERT_TRUE(mini) << "Vexa Mini is not mapped";
        EXPECT_EQ(*mini, want) << "Vexa Mini at " << mini->x << "," << mini->y << " " << mini->width << "x"
                               << mini->height;
    };
    // Only the width changes, held between 190 and 800. The left edge stays at 690, so the bar is
    // not centred again; at 800 wide that would have put it at 560.
    mini_resized("{width: 5000}", {690, 24, 800, 56});
    mini_resized("{width: 10}", {690, 24, 190, 56});
    EXPECT_EQ(shell.invoke("main", "open_detached_assistant"), kOk);
    // With no width given the window keeps 380, and the height 100 is raised to 220. The corner
    // stays where it was.
    EXPECT_EQ(shell.invoke("assistant", "resize_assistant", "{height: 100}"), kOk);
    expect_rect("Vexa Assistant", {770, 84, 380, 220});

    // Moves and resizes by the window system reach the files.
    xdotool({"search", "--name", "^Vexa HALO$", "windowmove", "301", "151"});
    EXPECT_TRUE(eventually([&] {
        return shell.pref_file("halo_prefs.json")["position"] == json{{"x", 301}, {"y", 151}};
    })) << shell.pref_file("halo_prefs.json").dump();
    xdotool({"search", "--name", "^Vexa HALO$", "windowsize", "150", "160"});
    // nlohmann compares numbers by value, so 150.0 matches whether the file holds it as an integer
    // or as a float.
    EXPECT_TRUE(eventually([&] {
        return shell.pref_file("halo_prefs.json")["size"] == json{{"width", 150.0}, {"height", 160.0}};
    })) << shell.pref_file("halo_prefs.json").dump();
    xdotool({"search", "--name", "^Vexa Ghost$", "windowmove", "40", "60"});
    EXPECT_TRUE(eventually([&] {
        return shell.pref_file("ghost_prefs.json")["position"] == json{{"x", 40}, {"y", 60}};
    }));
    // The file still says 999x999 although the window is 260x180: a move replaces the position and
    // leaves the rest of the record alone.
    EXPECT_EQ(shell.pref_file("ghost_prefs.json")["size"], ghost["size"]) << "the Ghost's stored size is kept";

    // A cockpit left off every monitor comes back to its corner when toggled visible.
    xdotool({"search", "--name", "^Vexa Cockpit$", "windowmove", "4000", "3000"});
    // Hiding must wait until the far-off place has been taken in. Otherwise the toggle could run
    // before the move was handled and would not show the way back.
    EXPECT_TRUE(eventually([&] {
        return shell.pref_file("cockpit_prefs.json")["position"] == json{{"x", 4000}, {"y", 3000}};
    }));
    EXPECT_EQ(shell.invoke("cockpit", "hide_detached_cockpit"), kOk);
    EXPECT_EQ(shell.invoke("cockpit-mini", "toggle_detached_cockpit"), kOk);
    // The cockpit page sizes its window to its own form once shown, so the
    // corner is checked against whatever size it has then.
    std::optional<WindowRect> back;
    // The right edge must be at 1896 whatever the width: x is 1136 for a width of 760 and 1206 for
    // 690.
    EXPECT_TRUE(eventually([&] {
        back = mapped_window_rect("Vexa Cockpit");
        return back && back->y == 24 && back->x + back->width == 1920 - 24;
    })) << (back ? std::to_string(back->x) + "," + std::to_string(back->y) + " " + std::to_string(back->width) + "x" +
                       std::to_string(back->height)
                 : std::string("not mapped"));
}

TEST(SurfacesDesktop, NavigationsOffTheAppAreBlockedWithTheirOriginOnly) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    // The scripts below append frames to document.body, so the page must have finished loading
    // first.
    ASSERT_EQ(shell.eval("ghost", "return document.readyState"), "\"complete\"");
    // Side effects run once each (no retry), the top-level navigation last.
    const auto once = [&](const std::string& script) {
        // Running a script twice would add a second frame or popup and upset the exact counts
        // below. The appended return gives each script a value to answer with.
        const auto done = platform::automation_eval(shell.home.automation_socket(), "ghost", script + "; return 1");
        EXPECT_TRUE(done) << script << ": " << (done ? "" : done.error().message);
    };
    once("const f = document.createElement('iframe'); f.src = 'data:text/html,hi'; document.body.append(f)");
    once("const f = document.createElement('iframe'); f.srcdoc = '<p>ok</p>'; document.body.append(f)");
    once(
        "const u = URL.createObjectURL(new Blob(['x'], {type: 'text/plain'})); "
        "const f = document.createElement('iframe'); f.src = u; document.body.append(f)");
    once("window.open('http://127.0.0.1:9/other?x=1')");
    // The timer lets the script return its answer before the page tries to leave.
    once("setTimeout(() => { location.href = 'https://example.com/secret/path?token=1'; }, 0)");
    const std::string prefix = "[vexa-desktop] blocked a webview navigation off the app: ";
    // Three blocks are expected: the data: frame, the opened window and the top-level navigation.
    // The srcdoc and blob frames must load without a line.
    EXPECT_TRUE(eventually([&] { return count_text(shell.stderr_text(), prefix) >= 3; })) << shell.stderr_text();
    // Once the srcdoc and blob frames show their content (the blob is typed
    // so that its frame shows it), their navigations were decided; a later
    // blocked one is then logged after anything they could have logged.
    EXPECT_TRUE(eventually([&] {
        return shell.eval("ghost",
                          "const text = (f) => f.contentDocument?.body?.textContent ?? ''; "
                          "const frames = [...document.querySelectorAll('iframe')]; "
                          "return frames.some((f) => f.srcdoc && text(f) === 'ok') && "
                          "frames.some((f) => f.src.startsWith('blob:') && text(f) === 'x')") == "true";
    }));
    // Port 8 is used nowhere else in this test, so this line can come only from the window opened
    // next and marks the end of the earlier ones.
    const std::string barrier = prefix + "http://127.0.0.1:8\n";
    once("window.open('http://127.0.0.1:8/after-the-frames')");
    EXPECT_TRUE(eventually([&] { return count_text(shell.stderr_text(), barrier) == 1; })) << shell.stderr_text();
    // Read once, after the marker line has arrived, so that all counts below are taken from the
    // same text.
    const std::string err = shell.stderr_text();
    EXPECT_EQ(count_text(err, prefix + "https://example.com\n"), 1) << err;
    EXPECT_EQ(count_text(err, prefix + "http://127.0.0.1:9\n"), 1) << err;
    // A data: URL has an opaque origin, which is written as null.
    EXPECT_EQ(count_text(err, prefix + "null\n"), 1) << err;
    // Taking the marker off the total leaves the three expected blocks. A fourth would mean that a
    // permitted frame had been blocked.
    EXPECT_EQ(count_text(err, prefix) - count_text(err, barrier), 3)
        << "about:srcdoc and the page's own blob load: " << err;
    // The word stands only in the path of the blocked address, so finding it would mean that more
    // than the origin was logged.
    EXPECT_EQ(err.find("secret"), std::string::npos);
    EXPECT_EQ(shell.eval("ghost", "return location.href"), "\"vexa-app://localhost/ghost.html\"");
    EXPECT_EQ(count_text(shell.log(), "blocked"), 0) << "nothing in the launcher log";
}

TEST(SurfacesDesktop, ShortcutsLogTheirRegistrationAndActOnceWhileHeld) {
    // An X key grab held by one client makes the same grab by another fail. This client must
    // therefore take Ctrl+Shift+G before the shell starts, and it keeps the grab until the test
    // ends.
    platform_test::OtherXClient other;
    ASSERT_TRUE(other.connected());
    ASSERT_TRUE(other.grab_ctrl_shift("g"));
    RunningShell shell;
    shell.start({"VEXA_TEST_GLOBAL_SHORTCUTS=1"});
    shell.wait_for_pages();
    const std::string log = shell.log();
    const std::vector<std::string> in_order = {
        "Mini cockpit shortcut registered.",
        "Cockpit shortcut registered.",
        "HALO shortcut registered.",
        "Ghost shortcut registration failed: shortcut Ctrl+Shift+G is already grabbed by another application",
        "Ghost Copy+Open shortcut registered.",
        "Ghost Ask Current Thread shortcut registered.",
        "Assistant shortcut registered.",
        "Main window ready with API base",
    };
    std::size_t at = 0;
    for (const auto& line : in_order) {
        // Each search starts where the last text was found, so a line that comes too early is
        // missed and fails. find is case-sensitive, so "Cockpit shortcut" does not match inside
        // the "Mini cockpit" line.
        const auto found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    EXPECT_EQ(count_text(log, "Ghost Pin"), 0) << "Alt+Shift+P registers silently";
    EXPECT_EQ(
        count_text(shell.stderr_text(),
                   "[vexa-desktop] ghost shortcut registration failed: shortcut Ctrl+Shift+G is already grabbed by "
                   "another application\n"),
        1)
        << shell.stderr_text();

    // Held for a while (the server repeats the key): one toggle on the press, none on the release.
    ASSERT_FALSE(shell.windows()["halo"]);
    xdotool({"keydown", "ctrl+shift+h"});
    std::this_thread::sleep_for(1500ms);
    xdotool({"keyup", "ctrl+shift+h"});
    // On its own this shows only that the press arrived, since a repeat still waiting could hide
    // the window again. The second shortcut below settles that.
    EXPECT_TRUE(eventually([&] { return shell.windows()["halo"]; }));
    // Shortcuts are handled in the order the keys came: once another
    // shortcut's press has shown its window, every repeat of the held key
    // before it has been handled too.
    ASSERT_FALSE(shell.windows()["cockpit-mini"]);
    xdotool({"key", "ctrl+shift+m"});
    ASSERT_TRUE(eventually([&] { return shell.windows()["cockpit-mini"]; }));
    EXPECT_TRUE(shell.windows()["halo"]) << "toggled once";
    xdotool({"key", "ctrl+shift+m"});
    ASSERT_TRUE(eventually([&] { return !shell.windows()["cockpit-mini"]; }));
    // After the release a new press must act again, this time hiding the window.
    xdotool({"key", "ctrl+shift+h"});
    EXPECT_TRUE(eventually([&] { return !shell.windows()["halo"]; }));

    // The Ghost events reach the hidden Ghost's page.
    ASSERT_EQ(shell.eval("ghost",
                         "window.__heard = []; for (const e of ['vexa://ghost-copy-open-paste', "
                         "'vexa://ghost-ask-current-thread', 'vexa://ghost-toggle-page-pin']) "
                         "await window.__NATIVE_BRIDGE__.listen(e, (ev) => window.__heard.push(e)); return 1"),
              "1");
    // Sent one after the other, and the page must have heard them in the same order, each exactly
    // once.
    for (const char* keys : {"alt+shift+v", "alt+shift+c", "alt+shift+p"}) xdotool({"key", keys});
    EXPECT_TRUE(eventually([&] { return shell.eval("ghost", "return window.__heard.length") == "3"; }));
    EXPECT_EQ(shell.eval("ghost", "return window.__heard"),
              R"(["vexa://ghost-copy-open-paste","vexa://ghost-ask-current-thread","vexa://ghost-toggle-page-pin"])");
    EXPECT_FALSE(shell.windows()["ghost"]) << "still hidden";
}

// The stand-in notification server of the framework's tests, on this session bus.
struct FakeNotificationDaemon {
    // Stays -1 when the pipe or the fork fails. The test asserts a positive value before it goes
    // on.
    pid_t pid = -1;
    explicit FakeNotificationDaemon(const std::string& record) {
        int out[2];
        if (::pipe(out) != 0) return;
        pid = ::fork();
        // The child's standard output becomes the pipe, so the parent can wait for the daemon's
        // first words. If exec fails, the child leaves through _exit and runs none of the parent's
        // exit handlers or destructors.
        if (pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            const std::string binary = std::string(VEXA_BINARY_DIR) + "/tests/platform/fake_notification_daemon";
            ::execl(binary.c_str(), binary.c_str(), record.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // Blocks until the daemon writes something or ends; what it says is not checked. The
        // parent's own write end has to be closed before this, or a child that died early would
        // leave the read waiting for ever.
        char buf[16] = {};
        (void)!::read(out[0], buf, sizeof buf - 1);
        ::close(out[0]);
    }
    ~FakeNotificationDaemon() {
        // Passing -1 to kill would signal every process the user may signal, and 0 the whole
        // process group, so neither may get through. After the signal, waitpid reaps the child.
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
};

TEST(SurfacesDesktop, DesktopCommandsAnswerWithTheirReplyObjects) {
    RunningShell shell;
    const std::string record = shell.home.root.path() + "/notifications.jsonl";
    FakeNotificationDaemon daemon(record);
    ASSERT_GT(daemon.pid, 0);

    // This directory goes to the front of PATH below, so the shell finds the script here before a
    // real xdg-open.
    const std::string bin = shell.home.root.path() + "/bin";
    const std::string opened = shell.home.root.path() + "/opened.txt";
    std::filesystem::create_directories(bin);
    {
        // The inner block closes the stream, so the script is completely written before it is made
        // executable and run.
        std::ofstream opener(bin + "/xdg-open");
        // Writes the number of arguments and then each one on its own line, so a link split in two
        // would show. An address with fail3 in it makes the script exit with 3, and one with slow
        // keeps it running for 30 s.
        opener << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" << opened << "'\n"
               << "case \"$1\" in *fail3*) exit 3;; *slow*) sleep 30;; esac\nexit 0\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    shell.start({"PATH=" + bin + ":" + std::getenv("PATH")});
    shell.wait_for_pages();

    EXPECT_EQ(
        shell.invoke("main", "send_native_notification", "{title: '  Budget alert ', body: '  80% used  '}"),
        (json{{"ok", true},
              {"value",
               {{"ok", true},
                {"status", "posted_local"},
                {"detail",
                 "Notification posted to the OS while the app is open. This is not delivery or user-read proof."}}}}));
    // A title of blanks counts as empty after trimming and is refused. The outer reply still
    // succeeds; the refusal is in its value.
    EXPECT_EQ(shell.invoke("main", "send_native_notification", "{title: ' ', body: null}")["value"],
              (json{{"ok", false},
                    {"status", "invalid_payload"},
                    {"detail", "Native desktop notification requires a non-empty title."}}));
    EXPECT_EQ(shell.invoke("main", "send_native_notification", "{title: 'Only title', body: '   '}")["value"]["ok"],
              true);
    const auto notes = lines_of(read_text(record));
    // Three calls but two records: the refused one never reached the daemon. A body of blanks
    // arrives as an empty text.
    ASSERT_EQ(notes.size(), 2u) << read_text(record);
    const json first = json::parse(notes[0]), second = json::parse(notes[1]);
    EXPECT_EQ(first["summary"], "Budget alert");
    EXPECT_EQ(first["body"], "80% used");
    EXPECT_EQ(first["app"], shell.home.identifier);
    EXPECT_EQ(second["body"], "");

    // Reading and setting must give the same refusal, and setting must not leave an autostart
    // directory behind.
    const json unavailable = {{"ok", false},
                              {"status", "autostart_unavailable"},
                              {"detail", "Autostart is disabled for non-production identities."}};
    EXPECT_EQ(shell.invoke("main", "get_autostart_state")["value"], unavailable);
    EXPECT_EQ(shell.invoke("main", "set_autostart_state", "{enabled: true}")["value"], unavailable);
    EXPECT_FALSE(std::filesystem::exists(shell.home.root.path() + "/config/autostart"));

    // Holds characters a shell would act on, such as & and |, and an escape that must not be
    // decoded. The blanks around it in the call are trimmed, so the script records 1 and then the
    // bare link.
    const std::string link = "https://example.com/a?b=1&c=%20|x^y";
    EXPECT_EQ(shell.invoke("ghost", "open_external_url", "{url: '  " + link + "  '}"), kOk);
    EXPECT_EQ(read_text(opened), "1\n" + link + "\n") << "one argument, exactly the link";
    EXPECT_EQ(shell.invoke("ghost", "open_external_url", "{url: 'https://example.com/fail3'}"),
              (json{{"ok", false}, {"error", "URL opener exited with status exit code: 3"}}));
    // The scheme is compared as written, so capital letters are refused even though the address is
    // otherwise well formed.
    EXPECT_EQ(shell.invoke("ghost", "open_external_url", "{url: 'HTTPS://example.com'}"),
              (json{{"ok", false}, {"error", "Only http/https URLs can be opened."}}));
    // The doubled backslash leaves the escape to the page's script. U+0085 is a control character
    // outside ASCII, so a check of the ASCII range alone would let it pass.
    EXPECT_EQ(shell.invoke("ghost", "open_external_url", "{url: 'https://example.com/a\\u0085b'}"),
              (json{{"ok", false}, {"error", "URL contains invalid control characters."}}));
    EXPECT_EQ(shell.invoke("ghost", "open_external_url", "{url: 'https://example.com/slow'}"), kOk)
        << "a slow opener is left running";
    EXPECT_EQ(shell.invoke("ghost", "read_system_clipboard_text"),
              (json{{"ok", false}, {"error", "clipboard read is only implemented on macOS"}}));
}

}  // namespace
}  // namespace vexa::shell::test
