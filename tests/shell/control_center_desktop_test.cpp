// The Control Center's cockpit tabs in the real shell over the real backend:
// each detached surface card opens and closes its real window and its pill
// follows, and a cell toggled in Cockpit Display reaches the shell's display
// preference file and redraws the detached Full cockpit. Screenshots go to
// <build>/test-artifacts/.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell/desktop_fixture.hpp"

namespace vexa::shell::test {
namespace {

using nlohmann::json;

// Evaluated during static initialisation, before gtest's main, so no test runs in the first
// process unless the marker is already set. The value is true in the re-run and nothing reads it;
// the call's effect is what counts.
const bool kWrapped = rerun_under_virtual_display("VEXA_CONTROL_CENTER_DESKTOP_WRAPPED");

// Four digits, since the gate is only typed into once the page asks for a 4-digit PIN.
constexpr const char* kPin = "2468";
// The title by which screenshots find the main window; scripts address the same window by its
// label "main" instead.
constexpr const char* kTitle = "Vexa-Monitor";

// The answer is JSON text, so a found element's text comes back with its quotes, as in "\"OPEN\"",
// and a missing element as null without quotes. Dumping the selector through json turns it into a
// valid script string even when it holds quotes itself.
std::string text_of(RunningShell& shell, const std::string& label, const std::string& selector) {
    return shell.eval(label, "return document.querySelector(" + json(selector).dump() + ")?.textContent ?? null");
}

// Void because ASSERT_* returns from the function it stands in. The order matters: scripts need a
// loaded page, and the sidebar is used only after the PIN gate has been passed.
void open_control_center(RunningShell& shell) {
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    ASSERT_EQ(click_element(shell, "main", ".vexa-sidebar button[data-view=\"control\"]"), "\"clicked\"");
    ASSERT_TRUE(eventually([&] { return element_present(shell, "main", ".ctl-surface"); }, 30s))
        << shell.eval("main", "return document.body.innerText");
}

TEST(ControlCenterDesktop, EachSurfaceCardTogglesItsRealWindowAndItsPillFollows) {
    RunningShell shell;
    shell.start();
    open_control_center(shell);
    EXPECT_EQ(text_of(shell, "main", "[data-testid=desktop-badge]"), "\"DESKTOP READY\"");

    for (const char* label : {"cockpit-mini", "cockpit", "ghost", "halo", "assistant"}) {
        const std::string card = std::string(".ctl-surface[data-surface=\"") + label + "\"]";
        const auto pill = [&] { return text_of(shell, "main", card + " .ctl-pill"); };
        // windows() returns a fresh map, so a label the shell does not report reads as false, the
        // same as a hidden window.
        const bool before = shell.windows()[label];
        // The pill must agree with the real window before anything is clicked; otherwise a later
        // match could not be put down to the click.
        EXPECT_TRUE(eventually([&] { return pill() == (before ? "\"OPEN\"" : "\"CLOSED\""); })) << label << pill();
        // Flips the window and then restores it, whatever state it began in. A closed surface has
        // before = false, so the loop runs with shown = true (click OPEN) and then shown = false
        // (click CLOSE).
        for (const bool shown : {!before, before}) {
            // The button names the action it offers, so its text is the opposite of the pill's: a
            // window about to be shown has a button reading OPEN.
            ASSERT_EQ(click_element(shell, "main", card + " button", shown ? "OPEN" : "CLOSE"), "\"clicked\"") << label;
            EXPECT_TRUE(eventually([&] { return shell.windows()[label] == shown; })) << label << " shown " << shown;
            EXPECT_TRUE(eventually([&] { return pill() == (shown ? "\"OPEN\"" : "\"CLOSED\""); }))
                << label << " pill " << pill();
            EXPECT_TRUE(eventually([&] {
                return text_of(shell, "main", card + " button") == (shown ? "\"CLOSE\"" : "\"OPEN\"");
            })) << label;
            // One surface is enough for the picture, and it must be taken in the pass where the
            // window is open. The detail panel is read once without polling, because the pill has
            // already reached OPEN by then.
            if (shown && std::string(label) == "halo") {
                EXPECT_EQ(text_of(shell, "main", "[data-testid=surface-detail] .ctl-stat b"), "\"OPEN\"");
                if (const auto error = save_window_screenshot(kTitle, "control-center-desktop-surfaces.png"))
                    ADD_FAILURE() << *error;
            }
        }
    }
    // Opening Mini from its card hands over from the in-app HUD.
    ASSERT_EQ(click_element(shell, "main", ".cockpit-strip"), "\"clicked\"");
    // The HUD has to be seen first, or its absence at the end would prove nothing.
    ASSERT_TRUE(eventually([&] { return element_present(shell, "main", "[data-testid=cockpit-hud]"); }));
    ASSERT_EQ(click_element(shell, "main", ".ctl-surface[data-surface=\"cockpit-mini\"] button", "OPEN"),
              "\"clicked\"");
    EXPECT_TRUE(eventually([&] { return shell.windows()["cockpit-mini"]; }));
    EXPECT_TRUE(eventually([&] { return !element_present(shell, "main", "[data-testid=cockpit-hud]"); }))
        << "the HUD closes once Mini is open";
}

TEST(ControlCenterDesktop, ACellToggledInCockpitDisplayReachesTheShellAndRedrawsTheDetachedFullCockpit) {
    RunningShell shell;
    shell.start();
    open_control_center(shell);
    ASSERT_EQ(click_element(shell, "main", ".ctl-surface[data-surface=\"cockpit\"] button", "OPEN"), "\"clicked\"");
    ASSERT_TRUE(eventually([&] { return shell.windows()["cockpit"]; }));
    // Looks inside the detached "cockpit" window, not in the main one where the cell is toggled.
    const auto full_shows = [&](const char* cell) {
        return element_present(shell, "cockpit", std::string("[data-cell=\"") + cell + "\"]");
    };
    // Waiting for a cell that is on by default shows the page has drawn its cells. Without this,
    // the absence check below would also pass on a page that is still blank.
    ASSERT_TRUE(eventually([&] { return full_shows("Spend"); }, 30s))
        << shell.eval("cockpit", "return document.body.innerText");
    EXPECT_FALSE(full_shows("FrontierStatus")) << "off by default on Full";

    ASSERT_EQ(click_element(shell, "main", "[data-tab=\"display\"]"), "\"clicked\"");
    ASSERT_EQ(click_element(shell, "main", ".ctl-surface-tab[data-surface=\"full\"]"), "\"clicked\"");
    // Here the button text is the cell's current state, unlike the surface cards, so clicking the
    // one that reads OFF switches the cell on.
    ASSERT_EQ(click_element(shell, "main", ".ctl-cell[data-cell=\"FrontierStatus\"] button", "OFF"), "\"clicked\"");
    EXPECT_TRUE(eventually([&] {
        return text_of(shell, "main", "[data-testid=display-status]") == "\"Enabled Zodovira Link\"";
    })) << text_of(shell, "main", "[data-testid=display-status]");

    // The shell's file holds the choice, and the page command reads it back.
    EXPECT_TRUE(eventually([&] {
        return shell.pref_file("cockpit_display_prefs.json").value("showFrontierStatus__full", false);
    })) << shell.pref_file("cockpit_display_prefs.json").dump();
    const json loaded = shell.invoke("main", "load_cockpit_display_prefs");
    // Must come before the value is read: a failed call carries "error" instead of "value", and
    // operator[] on a const json requires the key to exist.
    ASSERT_TRUE(loaded.value("ok", false)) << loaded.dump();
    EXPECT_EQ(loaded["value"].value("showFrontierStatus__full", false), true) << loaded.dump();
    EXPECT_TRUE(eventually([&] { return full_shows("FrontierStatus"); }, 15s)) << "the detached Full cockpit redraws";

    // And back off again.
    ASSERT_EQ(click_element(shell, "main", ".ctl-cell[data-cell=\"FrontierStatus\"] button", "ON"), "\"clicked\"");
    EXPECT_TRUE(eventually([&] { return !full_shows("FrontierStatus"); }, 15s));
    save_settled_screenshot(shell, "main", kTitle, "control-center-desktop-display.png");
}

}  // namespace
}  // namespace vexa::shell::test
