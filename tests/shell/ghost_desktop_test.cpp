// The Ghost window of the real bundle in the real shell over the real
// backend, fed by a stand-in browser extension on the backend's report route:
// its window sizes (standard, compact, with the agent tracker rows), its
// preferences over a restart, copying without a user gesture, the hand-off
// through the global shortcuts and App Health, and screenshots of its states
// under <build>/test-artifacts/.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "service/service_client.hpp"
#include "shell/desktop_fixture.hpp"
#include "shell/surfaces_x11.hpp"

namespace vexa::shell::test {
namespace {

using nlohmann::json;

const bool kWrapped = rerun_under_virtual_display("VEXA_GHOST_DESKTOP_WRAPPED");

constexpr const char* kTitle = "Vexa Ghost";

// The extension's report as its background worker posts it: JSON, no
// Origin and no local token.
void report_tab(RunningShell& shell, const json& tab) {
    const std::string body = tab.dump();
    const std::string bytes =
        "POST /frontier/heartbeat HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(shell.backend_port()) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    const auto answer = vexa::test::raw_exchange(shell.backend_port(), bytes);
    ASSERT_EQ(answer.status, 200) << answer.body;
}

// A focused ChatGPT tab whose visible conversation fills `ratio` of the
// 128k window of gpt-5.3, as a lower bound.
json chat_tab(double ratio) {
    return {{"page_id", "tab-1"},
            {"provider", "chatgpt"},
            {"url", "https://chatgpt.com/c/abc-123"},
            {"title", "Trip plan"},
            {"focused", true},
            {"context_pressure",
             {{"confidence", "observed"},
              {"provider", "openai"},
              {"model", "gpt-5.3"},
              {"estimated_tokens", static_cast<int>(128000 * ratio)},
              {"size_evidence",
               {{"evidence_source", "dom_visible_lower_bound"}, {"evidence_confidence", "partial_lower_bound"}}}}}};
}

std::string eval_text(RunningShell& shell, const std::string& script) {
    const json v = shell.eval_json("ghost", script);
    return v.is_string() ? v.get<std::string>() : v.dump();
}

std::string context_value(RunningShell& shell) {
    return eval_text(shell,
                     "const v = document.querySelector('[data-line=\"ctxPressure\"] [data-line-value]'); return v ? "
                     "v.textContent : null");
}

bool window_is(const WindowRect& want) {
    return eventually(
        [&] {
            const auto r = mapped_window_rect(kTitle);
            return r && r->width == want.width && r->height == want.height;
        },
        15s);
}

std::string size_text() {
    const auto r = mapped_window_rect(kTitle);
    return r ? std::to_string(r->width) + "x" + std::to_string(r->height) : "not mapped";
}

// Opens the menu (a right click on the lines) and clicks an item by its id.
void click_menu_item(RunningShell& shell, const std::string& item, bool diagnostics = false) {
    const std::string script = R"(
        const lines = document.querySelector('[data-ghost-lines]');
        if (!document.querySelector('[data-ghost-menu]')) lines.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));
        const wait = async (sel) => { for (let i = 0; i < 100 && !document.querySelector(sel); ++i) await new Promise((r) => setTimeout(r, 20)); return document.querySelector(sel); };
        if (DIAG && !document.querySelector('[data-diagnostics]')) (await wait('[data-menu-item="diagnostics"]')).click();
        const target = await wait('[data-menu-item=' + JSON.stringify(ITEM) + ']');
        if (!target) return 'no item';
        target.click();
        return 'clicked';
    )";
    std::string s = script;
    s.replace(s.find("DIAG"), 4, diagnostics ? "true" : "false");
    s.replace(s.find("ITEM"), 4, json(item).dump());
    ASSERT_EQ(shell.eval("ghost", s), "\"clicked\"") << item;
}

void close_menu(RunningShell& shell) {
    shell.eval("ghost",
               "document.body.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 })); return null");
}

// The Ghost is a transparent overlay; without a compositor (Xvfb) the
// pixels under its transparent parts keep whatever was drawn last, so the
// screenshots get a dark desk behind the page.
void paint_desk(RunningShell& shell) {
    shell.eval("ghost", "document.documentElement.style.background = '#0b1020'; return null");
}

void screenshot(RunningShell& shell, const std::string& file_name) {
    save_settled_screenshot(shell, "ghost", kTitle, file_name);
}

// What the X clipboard holds, pasted into a scratch field of the page.
std::string pasted_text(RunningShell& shell) {
    return eval_text(shell, R"(
        const area = document.createElement('textarea');
        document.body.appendChild(area);
        area.focus();
        document.execCommand('paste');
        const text = area.value;
        area.remove();
        return text;
    )");
}

// The Ghost opened over a dark desk, reading the stand-in extension's tab.
void open_ghost_on_tab(RunningShell& shell) {
    shell.wait_for_pages();
    ASSERT_EQ(shell.invoke("main", "open_ghost_window"), kOk);
    ASSERT_TRUE(eventually([&] { return mapped_window_rect(kTitle).has_value(); }, 20s));
    paint_desk(shell);
    report_tab(shell, chat_tab(0.62));
    ASSERT_TRUE(eventually([&] { return context_value(shell) == "HANDOFF SOON ≥62%"; }, 30s)) << context_value(shell);
}

TEST(GhostDesktop, SizesItsWindowKeepsItsPreferencesAndCopiesWithoutAGesture) {
    RunningShell shell;
    shell.start({}, Backend::Real, "run1");
    open_ghost_on_tab(shell);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(window_is({0, 0, 260, 180})) << size_text();
    screenshot(shell, "ghost-standard.png");

    // Compact: the smaller window.
    click_menu_item(shell, "COMPACT GHOST");
    close_menu(shell);
    EXPECT_TRUE(window_is({0, 0, 204, 136})) << size_text();
    screenshot(shell, "ghost-compact.png");
    click_menu_item(shell, "COMPACT GHOST");
    close_menu(shell);
    EXPECT_TRUE(window_is({0, 0, 260, 180})) << size_text();

    // The agent tracker module: 228 plus 26 per expanded row.
    click_menu_item(shell, "AGENT TRACKER");
    close_menu(shell);
    EXPECT_TRUE(window_is({0, 0, 260, 228})) << size_text();
    const std::string expand = R"(
        const row = document.querySelector('[data-agent-tracker-strip="ghost"] [role="button"]');
        if (!row) return 'no row';
        row.click();
        return 'clicked';
    )";
    ASSERT_EQ(shell.eval("ghost", expand), "\"clicked\"");
    EXPECT_TRUE(window_is({0, 0, 260, 254})) << size_text();
    ASSERT_EQ(shell.eval("ghost", expand), "\"clicked\"");
    EXPECT_TRUE(window_is({0, 0, 260, 228})) << size_text();
    click_menu_item(shell, "AGENT TRACKER");
    close_menu(shell);
    EXPECT_TRUE(window_is({0, 0, 260, 180})) << size_text();

    // The Context preset, and the menu.
    click_menu_item(shell, "preset-context");
    close_menu(shell);
    ASSERT_TRUE(eventually([&] {
        return eval_text(shell,
                         "return document.querySelector('[data-ghost-page]').getAttribute('data-ghost-preset')") ==
               "context";
    }));
    screenshot(shell, "ghost-context-preset.png");
    click_menu_item(shell, "preset-balanced");
    shell.eval("ghost", "document.querySelector('[data-ghost-menu]').scrollTop = 0; return null");
    screenshot(shell, "ghost-menu.png");
    close_menu(shell);

    // Copying from script, outside any user gesture (as a shortcut's handler
    // does), reaches the clipboard.
    click_menu_item(shell, "COPY CONTEXT PROOF SNAPSHOT", true);
    ASSERT_TRUE(eventually([&] {
        return eval_text(shell,
                         "const s = document.querySelector('[data-proof-status]'); return s ? s.textContent : null") ==
               "CTX PROOF COPIED";
    }));
    const std::string pasted = pasted_text(shell);
    EXPECT_EQ(pasted.substr(0, pasted.find('\n')), "Ghost CTX Proof Snapshot");
    close_menu(shell);

    // HANDOFF NOW, then past the published window with its halo.
    report_tab(shell, chat_tab(0.85));
    ASSERT_TRUE(eventually([&] { return context_value(shell) == "HANDOFF NOW ≥85%"; }, 30s)) << context_value(shell);
    screenshot(shell, "ghost-handoff-now.png");
    report_tab(shell, chat_tab(1.07));
    ASSERT_TRUE(eventually(
        [&] {
            return eval_text(shell,
                             "return document.querySelector('[data-ghost-gauge]').getAttribute('data-gauge-over')") ==
                   "true";
        },
        30s));
    EXPECT_EQ(eval_text(shell, "return document.querySelectorAll('[data-gauge-halo]').length"), "1");
    screenshot(shell, "ghost-over-window.png");

    // Preferences survive a restart: the shell's file holds them, the next
    // run restores them.
    click_menu_item(shell, "preset-api");
    click_menu_item(shell, "COMPACT GHOST");
    close_menu(shell);
    EXPECT_TRUE(window_is({0, 0, 204, 136})) << size_text();
    ASSERT_TRUE(eventually([&] {
        const json stored = shell.pref_file("ghost_prefs.json");
        return stored.is_object() && stored.value("preset", "") == "api" && stored.value("compactGhost", false);
    }));
    ASSERT_TRUE(shell.quit());

    shell.start({}, Backend::Real, "run2");
    shell.wait_for_pages();
    ASSERT_EQ(shell.invoke("main", "open_ghost_window"), kOk);
    ASSERT_TRUE(eventually(
        [&] {
            return eval_text(
                       shell,
                       "const p = document.querySelector('[data-ghost-page][data-prefs-loaded=\"true\"]'); return p ? "
                       "p.getAttribute('data-ghost-preset') + '/' + p.getAttribute('data-ghost-compact') : null") ==
                   "api/true";
        },
        30s));
    EXPECT_TRUE(window_is({0, 0, 204, 136})) << size_text();
    EXPECT_EQ(
        eval_text(shell,
                  "return [...document.querySelectorAll('[data-line-label]')].map((e) => e.textContent).join(',')"),
        "SPEND,TODAY,API MODEL,RPM,LATENCY");
}

// The extension's side of a hand-off: a JSON post without token or Origin.
json extension_post(RunningShell& shell, const std::string& path, const json& body) {
    const std::string text = body.dump();
    const std::string bytes = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(shell.backend_port()) +
                              "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(text.size()) +
                              "\r\nConnection: close\r\n\r\n" + text;
    const auto answer = vexa::test::raw_exchange(shell.backend_port(), bytes);
    EXPECT_EQ(answer.status, 200) << path << " " << answer.body;
    return answer.json();
}

std::string toast(RunningShell& shell) {
    return eval_text(shell,
                     "const t = document.querySelector('[data-ghost-toast]'); return t ? t.innerText.replace(/\\s+/g, "
                     "' ') : ''");
}

void press(const std::string& keys) {
    const std::string command = "xdotool key '" + keys + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(GhostDesktop, HandsOffThroughTheShortcutsAndCopiesAppHealth) {
    RunningShell shell;
    const std::string bin = shell.home.root.path() + "/bin";
    const std::string opened = shell.home.root.path() + "/opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream opener(bin + "/xdg-open");
        opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << opened << "'\nexit 0\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    shell.start({"VEXA_TEST_GLOBAL_SHORTCUTS=1", "PATH=" + bin + ":" + std::getenv("PATH")}, Backend::Real, "handoff");
    open_ghost_on_tab(shell);
    if (::testing::Test::HasFatalFailure()) return;

    // Ask through the shortcut: the request reaches the X clipboard and the
    // extension's claim; its paste is verified.
    press("alt+shift+c");
    ASSERT_TRUE(eventually([&] { return toast(shell).rfind("COPIED · UNIVERSAL", 0) == 0; }, 10s)) << toast(shell);
    const std::string request = pasted_text(shell);
    EXPECT_EQ(request.rfind("=== Handoff template: \"Universal\" (user-editable) ===", 0), 0u) << request.substr(0, 80);
    const json claim = extension_post(shell, "/frontier/handoff/claim", {{"page_id", "tab-1"}, {"wait_ms", 3000}});
    ASSERT_EQ(claim.value("claimed", false), true) << claim.dump();
    EXPECT_EQ(claim.value("text", ""), request);
    extension_post(shell, "/frontier/handoff/result", {{"nonce", claim["nonce"]}, {"state", "pasted"}});
    EXPECT_TRUE(eventually([&] { return toast(shell).rfind("INSERTED · VERIFIED", 0) == 0; }, 10s)) << toast(shell);

    // App Health: the doctor text on the clipboard and the rows in place of
    // the lines; this backend is off :8000, so the extension's reports miss it.
    click_menu_item(shell, "workflow-app-health");
    ASSERT_TRUE(eventually(
        [&] { return eval_text(shell, "return document.querySelectorAll('[data-health-row]').length") == "5"; }, 10s));
    EXPECT_EQ(
        eval_text(shell,
                  "return document.querySelector('[data-health-row=\"healthLevel\"]').innerText.replace(/\\s+/g, ' "
                  "').trim()"),
        "HEALTH FAIL · 1 REASON");
    const std::string port = std::to_string(shell.backend_port());
    EXPECT_NE(eval_text(shell, "return document.querySelector('[data-health-row=\"healthLevel\"]').title")
                  .find("Reasons: split backend: desktop on :" + port + ", browser extension posts to :8000"),
              std::string::npos);
    EXPECT_EQ(
        eval_text(shell, "return document.querySelector('[data-ghost-health]').getAttribute('data-health-copied')"),
        "true");
    std::string doctor;
    EXPECT_TRUE(eventually([&] { return (doctor = pasted_text(shell)).rfind("Vexa Doctor Snapshot\n", 0) == 0; }, 10s))
        << doctor.substr(0, 80);
    EXPECT_NE(doctor.find("Conditions: split backend: desktop on :" + port), std::string::npos)
        << doctor.substr(0, 2000);
    screenshot(shell, "ghost-app-health.png");
    shell.eval("ghost", "document.querySelector('[data-ghost-health]').click(); return null");

    shell.eval("ghost", "document.querySelector('[data-quick-toggle]').click(); return null");
    screenshot(shell, "ghost-quick-actions.png");

    // Copy+Open through the shortcut: the paste address reaches xdg-open.
    press("alt+shift+v");
    ASSERT_TRUE(eventually(
        [&] {
            return read_text(opened).find("https://chatgpt.com/?vexa_paste=handoff#vexa-paste-handoff=") !=
                   std::string::npos;
        },
        10s))
        << read_text(opened);
}

}  // namespace
}  // namespace vexa::shell::test
