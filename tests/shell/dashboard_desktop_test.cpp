// The main window's in-app cockpit in the real shell over the real backend:
// the HUD opened from the Strip hands over to the detached cockpit window
// and closes; the Strip's MINI and FULL toggle their windows; and the
// detached hero mirror follows the main window's figures over
// "vexa-cockpit-sync". Screenshots go to <build>/test-artifacts/.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell/desktop_fixture.hpp"

namespace vexa::shell::test {
namespace {

using nlohmann::json;

// Must stay at namespace scope: the process is replaced while statics are initialised, before the
// first RunningShell needs a display.
const bool kWrapped = rerun_under_virtual_display("VEXA_DASHBOARD_DESKTOP_WRAPPED");

constexpr const char* kPin = "2468";
constexpr const char* kTitle = "Vexa-Monitor";

// Binds the shared helper to the main window. An empty text matches whichever element the selector
// finds first, since every string contains the empty one.
std::string click(RunningShell& shell, const std::string& selector, const std::string& text = "") {
    return click_element(shell, "main", selector, text);
}

bool present(RunningShell& shell, const std::string& selector) { return element_present(shell, "main", selector); }

TEST(DashboardDesktop, TheHudHandsOverToTheDetachedCockpitAndTheStripTogglesMiniAndFull) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    ASSERT_TRUE(eventually([&] { return present(shell, ".cockpit-strip"); }, 30s))
        << shell.eval("main", "return document.body.innerText");
    // Both windows must start hidden, or the visibility check after the detach click would hold
    // without it.
    ASSERT_FALSE(shell.windows()["cockpit"]);
    ASSERT_FALSE(shell.windows()["cockpit-mini"]);

    ASSERT_EQ(click(shell, ".cockpit-strip"), "\"clicked\"");
    ASSERT_TRUE(eventually([&] { return present(shell, "[data-testid=cockpit-hud]"); }));
    // The property arrives as JSON text, so an enabled button is compared with the word false, not
    // with a bool.
    EXPECT_EQ(shell.eval("main", "return document.querySelector('.hud-detach').disabled"), "false")
        << "the shell offers the detached cockpit";
    save_settled_screenshot(shell, "main", kTitle, "dashboard-desktop-hud.png");
    // The picture above needs the HUD still open, so it is taken before this click closes it.
    ASSERT_EQ(click(shell, ".hud-detach", "Open Detached Cockpit"), "\"clicked\"");
    EXPECT_TRUE(eventually([&] { return shell.windows()["cockpit"]; })) << "the detached cockpit shows";
    EXPECT_TRUE(eventually([&] { return !present(shell, "[data-testid=cockpit-hud]"); })) << "and the HUD closes";

    // FULL hides the visible cockpit and shows it again; MINI likewise.
    const struct {
        const char* button;
        const char* label;
    } toggles[] = {{"FULL", "cockpit"}, {"MINI", "cockpit-mini"}};
    for (const auto& t : toggles) {
        // The starting state is read from the shell, so one loop serves both directions. With the
        // cockpit just detached, FULL goes visible, hidden, visible, while MINI starts from a
        // hidden window and goes the other way.
        const bool before = shell.windows()[t.label];
        ASSERT_EQ(click(shell, ".strip-actions button", t.button), "\"clicked\"") << t.button;
        // The second click waits for the first to take effect; two quick toggles could otherwise
        // cancel out and look like no change at all.
        EXPECT_TRUE(eventually([&] { return shell.windows()[t.label] != before; }))
            << t.button << " toggles " << t.label;
        ASSERT_EQ(click(shell, ".strip-actions button", t.button), "\"clicked\"") << t.button;
        EXPECT_TRUE(eventually([&] { return shell.windows()[t.label] == before; }))
            << t.button << " toggles " << t.label << " back";
    }
    // A click on the Strip itself opened the HUD earlier, so this shows that its action buttons do
    // not have that effect as well.
    EXPECT_FALSE(present(shell, "[data-testid=cockpit-hud]")) << "the Strip's actions never open the HUD";
}

TEST(DashboardDesktop, TheDetachedHeroMirrorFollowsTheMainWindowOverCockpitSync) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    ASSERT_TRUE(eventually([&] { return present(shell, ".vexa-dashboard"); }, 30s));
    // The mirror page in a frame of the app origin beside the main page.
    ASSERT_EQ(shell.eval("main", R"(
        const frame = document.createElement('iframe');
        frame.id = 'hero-mirror';
        frame.src = '/index.html?detach=cockpit';
        frame.style.cssText = 'position:fixed;right:0;bottom:0;width:900px;height:260px;border:0;z-index:99';
        document.body.appendChild(frame);
        return 1;
    )"),
              "1");
    // Reads the frame through contentDocument, which works only because the frame has the same
    // origin as the main page. While the frame, its document or the mirror element is not there
    // yet, the result is null, so callers can poll through loading. Attributes are strings, hence
    // the inner quotes in "\"3.47\"".
    const auto mirror = [&](const std::string& attribute) {
        return shell.eval(
            "main",
            "const m = "
            "document.getElementById('hero-mirror')?.contentDocument?.querySelector('.detached-hero-mirror'); "
            "return m ? m.getAttribute(" +
                json(attribute).dump() + ") : null");
    };
    // Fixes the starting figure before the demo begins, so a later difference can only come from
    // an update reaching the mirror.
    ASSERT_TRUE(eventually([&] { return mirror("data-total-spend") == "\"3.47\""; }, 20s))
        << "the resting picture: " << mirror("data-total-spend");

    // The showcase's demo engine moves the figures every few seconds; each change is posted.
    const std::string script = R"(
        document.querySelector('.mode-switcher').click();
        for (let i = 0; i < 50 && !document.querySelector('.mode-menu-item'); ++i) await new Promise((r) => setTimeout(r, 20));
        [...document.querySelectorAll('.mode-menu-item')].find((b) => b.textContent.includes('DEMO SHOWCASE')).click();
        return 1;
    )";
    // The script opens the mode menu and waits up to 50 times 20 ms, about one second, for its
    // items. When no item holds the wanted text, find gives undefined and the click throws, so 1
    // is returned only after the item was really clicked.
    ASSERT_EQ(shell.eval("main", script), "1");
    // A null also differs from 3.47, so it is ruled out separately: a vanished mirror must not
    // pass for an updated one.
    EXPECT_TRUE(eventually(
        [&] { return mirror("data-total-spend") != "\"3.47\"" && mirror("data-total-spend") != "null"; }, 20s))
        << mirror("data-total-spend");
    EXPECT_TRUE(eventually([&] { return mirror("data-live-rpm") != "\"1429\""; }, 20s)) << mirror("data-live-rpm");
    // Collects the gauge names from inside the frame as a JSON array; only its not being empty is
    // checked, not which gauges are shown.
    const json shown = shell.eval_json("main",
                                       "const d = document.getElementById('hero-mirror').contentDocument; "
                                       "return [...d.querySelectorAll('.hero-gauge')].map((g) => g.dataset.gauge)");
    EXPECT_FALSE(shown.empty()) << "the mirror draws the hero's gauges";
    // The frame is pinned to the bottom right corner of the main window, so a picture of that
    // window includes the mirror.
    save_settled_screenshot(shell, "main", kTitle, "dashboard-desktop-mirror.png");
}

}  // namespace
}  // namespace vexa::shell::test
