// The main window of the real bundle in the real shell over the real backend:
// it starts in the mode stored by the previous run, every following surface
// takes each mode chosen in its menu, its 5-second poll reaches the service
// and goes on while the window is hidden to the background, and spend recorded by the capture
// proxy (against a fake provider on loopback) over an enforced budget raises
// the budget alert and the automatic kill switch, which only the Master PIN
// releases. Screenshots of each mode go to <build>/test-artifacts/.
#include <gtest/gtest.h>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "platform/automation.hpp"
#include "service/fake_provider.hpp"
#include "service/service_client.hpp"
#include "shell/desktop_fixture.hpp"
#include "shell/x11_close.hpp"
#include "support/atomic_file.hpp"

namespace vexa::shell::test {
namespace {

using nlohmann::json;

const bool kWrapped = rerun_under_virtual_display("VEXA_MAIN_WINDOW_DESKTOP_WRAPPED");

constexpr const char* kPin = "2468";
constexpr const char* kTitle = "Vexa-Monitor";

std::string badge(RunningShell& shell) {
    const json text = shell.eval_json("main",
                                      "const b = document.querySelector('[data-testid=\"mode-badge\"]'); "
                                      "return b ? b.textContent.trim() : null");
    return text.is_string() ? text.get<std::string>() : std::string();
}

std::string rendered_mode(RunningShell& shell, const std::string& label) {
    const std::string attribute = label == "cockpit" ? "data-mode" : "data-app-mode";
    return shell.eval(label, "const e = document.querySelector('[" + attribute + "]'); return e ? e.getAttribute('" +
                                 attribute + "') : null");
}

void choose_mode(RunningShell& shell, const std::string& label) {
    const std::string script = R"(
        document.querySelector('.mode-switcher').click();
        for (let i = 0; i < 50 && !document.querySelector('.mode-menu-item'); ++i) await new Promise((r) => setTimeout(r, 20));
        const item = [...document.querySelectorAll('.mode-menu-item')].find((b) => b.textContent.includes(LABEL));
        if (!item) return 'no menu item';
        item.click();
        return 'clicked';
    )";
    ASSERT_EQ(shell.eval("main", std::regex_replace(script, std::regex("LABEL"), json(label).dump())), "\"clicked\"")
        << label;
    EXPECT_TRUE(eventually([&] { return badge(shell) == label; }, 15s)) << badge(shell);
}

void screenshot(RunningShell& shell, const std::string& file_name) {
    save_settled_screenshot(shell, "main", kTitle, file_name);
}

// How many requests to the backend path the main page has completed, as its
// resource timing records them (the buffer is widened on the first count).
int completed_requests(RunningShell& shell, const std::string& path) {
    const json n = shell.eval_json(
        "main", "performance.setResourceTimingBufferSize(100000); const want = new URL(" + json(path).dump() +
                    ", window.__VEXA_API_BASE).href; return "
                    "performance.getEntriesByType('resource').filter((e) => e.name === want).length");
    return n.is_number_integer() ? n.get<int>() : -1;
}

TEST(MainWindowDesktop, StartsInTheStoredModeEverySurfaceFollowsAndThePollGoesOnInTheBackground) {
    RunningShell shell;
    shell.start({}, Backend::Real, "run1");
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    EXPECT_EQ(badge(shell), "LIVE DATA") << "a first run starts live";
    choose_mode(shell, "DEMO SHOWCASE");
    // Quit once the choice is stored, so the next run starts from it.
    ASSERT_TRUE(eventually([&] {
        return shell.pref_file("cockpit_prefs.json").value("currentMode", "") == "showcase";
    })) << shell.pref_file("cockpit_prefs.json").dump();
    ASSERT_TRUE(shell.quit());

    // The next run opens in the stored mode, past the remembered PIN gate.
    shell.start({}, Backend::Real, "run2");
    shell.wait_for_pages();
    EXPECT_TRUE(eventually([&] { return badge(shell) == "DEMO SHOWCASE"; }, 30s))
        << shell.eval("main", "return document.body.innerText");
    const std::vector<std::string> following = {"cockpit", "cockpit-mini", "halo"};
    const struct {
        const char* label;
        const char* mode;
        const char* screenshot;
    } modes[] = {
        {"DEMO SHOWCASE", "showcase", "main-window-showcase.png"},
        {"DEMO SANDBOX", "sandbox", "main-window-sandbox.png"},
        {"LIVE DATA", "live", "main-window-live.png"},
    };
    for (const auto& m : modes) {
        if (badge(shell) != m.label) choose_mode(shell, m.label);
        EXPECT_TRUE(eventually([&] {
            return shell.pref_file("cockpit_prefs.json").value("currentMode", "") == m.mode;
        })) << shell.pref_file("cockpit_prefs.json").dump();
        for (const auto& label : following)
            EXPECT_TRUE(eventually([&] { return rendered_mode(shell, label) == json(m.mode).dump(); }, 15s))
                << label << " shows " << rendered_mode(shell, label) << " in " << m.mode;
        EXPECT_EQ(shell.eval("main", "return document.querySelector('.vexa-root').dataset.appMode"),
                  json(m.mode).dump());
        screenshot(shell, m.screenshot);
    }

    // Live rounds every 5 s: three more within 16 s.
    const int before = completed_requests(shell, "/stats?source=live");
    ASSERT_GE(before, 1) << "the first live round";
    EXPECT_TRUE(eventually([&] { return completed_requests(shell, "/stats?source=live") >= before + 3; }, 16s))
        << completed_requests(shell, "/stats?source=live") - before << " rounds";
    for (const char* path :
         {"/stats/providers?source=live", "/stats/spending?source=live", "/settings", "/stats/burn_rate?source=live"})
        EXPECT_GE(completed_requests(shell, path), 2) << path << " is polled";

    // With background monitoring on (a setting of the service the page hands
    // to the shell), closing hides the window and its page keeps polling, so
    // local alerts keep running until Quit.
    const std::string token = page_local_token(shell);
    ASSERT_EQ(
        backend_request(shell.backend_port(), token, "POST", "/settings", json{{"background_monitoring", true}}).status,
        200);
    const int reads = completed_requests(shell, "/settings");
    ASSERT_TRUE(eventually([&] { return completed_requests(shell, "/settings") > reads; }, 10s));
    // The page hands the setting on once it has read it; the shell logs the change.
    ASSERT_TRUE(eventually(
        [&] {
            return count_text(shell.log(),
                              "Background monitoring turned on: closing the main window hides it to the tray.") == 1;
        },
        15s))
        << shell.log();
    ASSERT_EQ(request_close_of_mapped_windows(kTitle), 1);
    ASSERT_TRUE(eventually([&] { return !shell.windows()["main"]; }));
    EXPECT_TRUE(eventually([&] { return shell.eval("main", "return document.visibilityState") == "\"hidden\""; }));
    EXPECT_EQ(count_text(shell.log(),
                         "Main window hidden to tray. Background monitoring keeps local alerts running until Quit."),
              1);
    const int hidden = completed_requests(shell, "/stats?source=live");
    EXPECT_TRUE(eventually([&] { return completed_requests(shell, "/stats?source=live") >= hidden + 2; }, 16s))
        << "rounds while hidden: " << completed_requests(shell, "/stats?source=live") - hidden;
    ASSERT_FALSE(shell.process->wait(0ms)) << "the shell ended with its main window hidden:\n" << shell.stderr_text();
    EXPECT_EQ(shell.invoke("halo", "show_main_window"), kOk);
    EXPECT_TRUE(eventually([&] { return shell.windows()["main"]; }));
    EXPECT_TRUE(eventually([&] { return shell.eval("main", "return document.visibilityState") == "\"visible\""; }));
}

// A client of the capture proxy with its own provider key, as a user's tool would send it.
int proxied_chat(std::uint16_t port) {
    const std::string body = R"({"model":"gpt-4o","max_tokens":5000,"messages":[{"role":"user","content":"hi"}]})";
    const std::string request =
        "POST /proxy/openai/v1/chat/completions HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
        "\r\nAuthorization: Bearer sk-test-not-a-real-key\r\nContent-Type: application/json\r\n"
        "Connection: close\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n" + body;
    return vexa::test::raw_exchange(port, request).status;
}

TEST(MainWindowDesktop, ProxiedSpendOverAnEnforcedBudgetRaisesTheAlertAndTheKillSwitchHoldsUntilThePin) {
    vexa::test::FakeProvider provider;
    RunningShell shell;
    std::filesystem::create_directories(shell.home.data_dir());
    ASSERT_TRUE(write_file_atomic(shell.home.data_dir() + "/local-sources.json",
                                  json{{"proxy_upstreams", {{"openai", provider.base() + "/v1"}}}}.dump()));
    shell.start();
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    ASSERT_EQ(badge(shell), "LIVE DATA");
    const std::uint16_t port = shell.backend_port();
    const std::string token = page_local_token(shell);
    const auto settings = [&] { return backend_request(port, token, "GET", "/settings").body; };

    // One call of 10 input and 5,000 output tokens of gpt-4o: about $0.05.
    ASSERT_EQ(proxied_chat(port), 200);
    EXPECT_EQ(provider.requests_seen(), 1);
    EXPECT_EQ(provider.last_headers()["authorization"], "Bearer sk-test-not-a-real-key");
    const auto limited =
        backend_request(port, token, "POST", "/settings",
                        json{{"budget_limit", 0.02}, {"warning_limit", 0.01}, {"budget_enforcement_enabled", true}});
    ASSERT_EQ(limited.status, 200) << limited.body.dump();

    const auto page_shows = [&](const std::string& selector, const std::string& text) {
        return shell.eval("main", "return [...document.querySelectorAll(" + json(selector).dump() +
                                      ")].some((e) => e.textContent.includes(" + json(text).dump() + "))") == "true";
    };
    EXPECT_TRUE(eventually([&] { return page_shows(".enforced-chip", "ENFORCED BLOCK"); }, 20s))
        << shell.eval("main", "return document.body.innerText");
    EXPECT_TRUE(
        eventually([&] { return page_shows(".system-alert-strip.limit", "Global enforced block active"); }, 10s));
    EXPECT_FALSE(page_shows(".system-alert-strip button", "DISMISS")) << "an enforced block cannot be dismissed";
    EXPECT_TRUE(eventually([&] { return settings().value("kill_switch_active", false); }, 15s)) << settings().dump();
    screenshot(shell, "main-window-live-enforced-block.png");

    // The service blocks the proxy now, and keeps the switch without the PIN.
    EXPECT_NE(proxied_chat(port), 200);
    EXPECT_EQ(provider.requests_seen(), 1) << "nothing reached the provider";
    EXPECT_EQ(backend_request(port, token, "POST", "/settings", json{{"kill_switch_active", false}}).status, 403);
    EXPECT_EQ(
        backend_request(port, token, "POST", "/settings", json{{"kill_switch_active", false}, {"pin", "0000"}}).status,
        403);
    EXPECT_TRUE(settings().value("kill_switch_active", false));

    // With the budget raised, the Control Center releases it with the PIN only.
    ASSERT_EQ(
        backend_request(port, token, "POST", "/settings", json{{"budget_limit", 100}, {"warning_limit", 80}}).status,
        200);
    // Until its next round reads the new budget the page would engage the switch again at once.
    EXPECT_TRUE(eventually([&] { return !page_shows(".enforced-chip", "ENFORCED BLOCK"); }, 15s));
    ASSERT_EQ(
        shell.eval("main", "document.querySelector('.vexa-sidebar button[data-view=\"control\"]').click(); return 1"),
        "1");
    ASSERT_TRUE(eventually([&] { return click_element(shell, "main", "[data-tab=traffic]") == "\"clicked\""; }, 15s));
    ASSERT_TRUE(eventually([&] { return page_shows("button", "RELEASE KILL SWITCH"); }, 15s))
        << shell.eval("main", "return document.body.innerText");
    const auto confirm_with = [&](const std::string& pin) {
        return shell.eval("main", R"(
            if (!document.querySelector('.kill-modal-pin')) {
              [...document.querySelectorAll('button')].find((b) => b.textContent.includes('RELEASE KILL SWITCH')).click();
              for (let i = 0; i < 50 && !document.querySelector('.kill-modal-pin'); ++i) await new Promise((r) => setTimeout(r, 20));
            }
            const field = document.querySelector('.kill-modal-pin');
            field.value = )" + json(pin).dump() +
                                      R"(;
            field.dispatchEvent(new Event('input', {bubbles: true}));
            await new Promise((r) => setTimeout(r, 100));
            [...document.querySelectorAll('button')].find((b) => b.textContent.includes('CONFIRM DISENGAGE')).click();
            return 1;
        )");
    };
    ASSERT_EQ(confirm_with("1357"), "1");
    EXPECT_TRUE(eventually([&] { return page_shows(".kill-modal-error", "Incorrect"); }, 10s))
        << shell.eval("main", "return document.body.innerText");
    EXPECT_TRUE(settings().value("kill_switch_active", false)) << "a wrong PIN leaves it engaged";
    ASSERT_EQ(confirm_with(kPin), "1");
    EXPECT_TRUE(eventually(
        [&] {
            return shell.eval("main", "return !!document.querySelector('.kill-switch-state[data-active=\"false\"]')") ==
                   "true";
        },
        10s));
    EXPECT_FALSE(settings().value("kill_switch_active", true));
    EXPECT_EQ(proxied_chat(port), 200) << "traffic flows again";
    EXPECT_EQ(provider.requests_seen(), 2);
}

TEST(MainWindowDesktop, AFolderDroppedOnTheWindowFillsTheAgentProjectFolder) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    ASSERT_EQ(click_element(shell, "main", ".vexa-sidebar button[data-view=\"give_to_agent\"]"), "\"clicked\"");
    const std::string hint =
        "return [...document.querySelectorAll('.g2a-note')].some((n) => n.textContent.endsWith("
        "'You can also drop a project folder here.'))";
    ASSERT_TRUE(eventually([&] { return shell.eval("main", hint) == "true"; }, 30s))
        << "inside the shell the folder hint offers a drop: " << shell.eval("main", "return document.body.innerText");

    const auto dropped = platform::automation_request(
        shell.home.automation_socket(),
        R"({"op":"drop","label":"main","uris":["file:///home/u/my%20site","file:///home/u/other"]})");
    ASSERT_TRUE(dropped) << dropped.error().message;
    EXPECT_TRUE(eventually([&] {
        return shell.eval("main", "return document.querySelector('[data-testid=project-folder]').value") ==
               "\"/home/u/my site\"";
    })) << "the first dropped path fills the folder";
}

}  // namespace
}  // namespace vexa::shell::test
