// The shared page runtime of the real bundle inside the real shell, over the
// real backend: the globals the shell injects, the request stamping of the
// fetch bridge as the backend receives it, and the bridge wrappers of the
// pages reaching a shell command and following the shell's app-mode event.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <regex>

#include "shell/desktop_fixture.hpp"

namespace vexa::shell::test {
namespace {

using nlohmann::json;

const bool kWrapped = rerun_under_virtual_display("VEXA_PAGE_RUNTIME_DESKTOP_WRAPPED");

// What the fetch bridge hands to the network: every Request it builds goes
// through this recording subclass, so its headers are the ones sent.
constexpr const char* kRecordRequests = R"(
  if (!window.__sentHeaders) {
    window.__sentHeaders = [];
    const Plain = window.Request;
    window.Request = class extends Plain {
      constructor(input, init) {
        super(input, init);
        window.__sentHeaders.push(Object.fromEntries(this.headers));
      }
    };
  }
)";

TEST(PageRuntimeDesktop, PagesStampTheirBackendRequestsAndTheBackendAcceptsThem) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    ASSERT_NE(shell.backend_port(), 0);
    ASSERT_TRUE(eventually(
        [&] { return shell.eval("halo", "return window.__VEXA_MODE_FETCH_BRIDGE__ === true") == "true"; }, 30s));

    const json globals =
        shell.eval_json("halo", "return {base: window.__VEXA_API_BASE, token: window.__VEXA_LOCAL_TOKEN}");
    EXPECT_EQ(globals["base"], shell.api_base());
    ASSERT_TRUE(globals["token"].is_string());
    const std::string token = globals["token"];

    // The stored mode is what the bridge stamps; the main window wrote it at start.
    ASSERT_TRUE(eventually(
        [&] { return shell.eval("halo", "return localStorage.getItem('vexa_app_mode')") == "\"live\""; }, 30s));
    ASSERT_EQ(shell.eval("halo",
                         std::string(kRecordRequests) + "localStorage.setItem('vexa_app_mode', ' Sandbox '); return 1"),
              "1");
    const json sent = shell.eval_json("halo", R"(
        const base = window.__VEXA_API_BASE;
        const write = await fetch(new Request(base + '/settings', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                                                   body: JSON.stringify({budget_limit: 777})}));
        const read = await fetch(new Request(base + '/settings'));
        // The same read outside the bridge carries no token.
        const plain = await new Promise((done) => {
          const xhr = new XMLHttpRequest();
          xhr.open('GET', base + '/settings');
          xhr.onloadend = () => done(xhr.status);
          xhr.send();
        });
        localStorage.setItem('vexa_app_mode', 'live');
        return {write: write.status, read: read.status, budget: (await read.json()).budget_limit, plain,
                headers: window.__sentHeaders};
    )");
    EXPECT_EQ(sent["write"], 200) << sent.dump();
    EXPECT_EQ(sent["read"], 200);
    EXPECT_EQ(sent["budget"], 777);
    EXPECT_EQ(sent["plain"], 401) << "the backend refuses the page's request without the stamped token";
    ASSERT_EQ(sent["headers"].size(), 4u) << "the two the page made and the two the bridge sent: " << sent.dump();
    for (const auto& stamped : {sent["headers"][1], sent["headers"][3]}) {
        EXPECT_EQ(stamped.value("x-vexa-mode", ""), "sandbox") << stamped.dump();
        EXPECT_EQ(stamped.value("x-vexa-local-token", ""), token);
        EXPECT_TRUE(std::regex_match(stamped.value("x-vexa-client-build", ""), std::regex("[0-9a-f]{10}-[0-9a-f]{12}")))
            << stamped.dump();
    }
    EXPECT_EQ(sent["headers"][1].value("content-type", ""), "application/json") << "the caller's own header stays";

    // The backend kept the write under the stamped mode, and the page's token is its token.
    const auto sandbox = backend_request(shell.backend_port(), token, "GET", "/settings", std::nullopt, "sandbox");
    const auto live = backend_request(shell.backend_port(), token, "GET", "/settings", std::nullopt, "live");
    ASSERT_EQ(sandbox.status, 200);
    ASSERT_EQ(live.status, 200);
    EXPECT_EQ(sandbox.body["budget_limit"], 777);
    EXPECT_NE(live.body["budget_limit"], 777);
}

// The mode each following page renders, or null before it has rendered.
std::string rendered_mode(RunningShell& shell, const std::string& label) {
    const char* selector = label == "cockpit" ? "[data-mode]" : "[data-app-mode]";
    const std::string attribute = label == "cockpit" ? "data-mode" : "data-app-mode";
    return shell.eval(label, "const e = document.querySelector('" + std::string(selector) +
                                 "'); return e ? e.getAttribute('" + attribute + "') : null");
}

// Clicks through the main window's mode menu as a user would.
void choose_mode_in_main(RunningShell& shell, const std::string& label) {
    const std::string script = R"(
        document.querySelector('.mode-switcher').click();
        for (let i = 0; i < 50 && !document.querySelector('.mode-menu-item'); ++i) await new Promise((r) => setTimeout(r, 20));
        const item = [...document.querySelectorAll('.mode-menu-item')].find((b) => b.textContent.includes(LABEL));
        if (!item) return 'no menu item';
        item.click();
        return 'clicked';
    )";
    const std::string filled = std::regex_replace(script, std::regex("LABEL"), json(label).dump());
    ASSERT_EQ(shell.eval("main", filled), "\"clicked\"") << label;
}

TEST(PageRuntimeDesktop, TheMainWindowsModeReachesTheShellAndEveryFollowingPageAdoptsIt) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    pass_master_pin_gate(shell, "2468");
    const std::vector<std::string> following = {"cockpit", "cockpit-mini", "halo"};
    for (const auto& label : following)
        EXPECT_TRUE(eventually([&] { return rendered_mode(shell, label) == "\"live\""; }, 30s)) << label;

    const struct {
        const char* menu_label;
        const char* mode;
    } switches[] = {{"DEMO SANDBOX", "sandbox"}, {"DEMO SHOWCASE", "showcase"}, {"LIVE DATA", "live"}};
    for (const auto& s : switches) {
        choose_mode_in_main(shell, s.menu_label);
        const std::string want = json(s.mode).dump();
        // Only the shell's set_app_mode command writes the stored mode.
        EXPECT_TRUE(eventually([&] {
            return shell.pref_file("cockpit_prefs.json").value("currentMode", "") == s.mode;
        })) << s.mode
            << ": " << shell.pref_file("cockpit_prefs.json").dump();
        for (const auto& label : following)
            EXPECT_TRUE(eventually([&] { return rendered_mode(shell, label) == want; }, 15s))
                << label << " shows " << rendered_mode(shell, label) << " after " << s.mode;
    }

    // A page starting afresh takes the shell's stored mode through its
    // load_cockpit_prefs wrapper, over a different locally stored one.
    ASSERT_EQ(shell.invoke("cockpit", "set_app_mode", "{mode: 'sandbox'}"), kOk);
    ASSERT_TRUE(eventually([&] { return rendered_mode(shell, "halo") == "\"sandbox\""; }, 15s));
    ASSERT_EQ(shell.eval("halo",
                         "window.__oldPage = true; localStorage.setItem('vexa_app_mode', 'showcase'); "
                         "setTimeout(() => location.reload(), 0); return 1"),
              "1");
    ASSERT_TRUE(eventually([&] { return shell.eval("halo", "return window.__oldPage === undefined") == "true"; }, 30s));
    EXPECT_TRUE(eventually([&] { return rendered_mode(shell, "halo") == "\"sandbox\""; }, 30s))
        << rendered_mode(shell, "halo");
    EXPECT_EQ(shell.eval("halo", "return localStorage.getItem('vexa_app_mode')"), "\"sandbox\"");
}

}  // namespace
}  // namespace vexa::shell::test
