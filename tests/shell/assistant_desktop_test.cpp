// The detached assistant window in the real shell over the real backend:
// with its compact form stored, the page sizes its window to the compact
// size once at start (340 x 188, held at the window's minimum height of
// 220), a later resize is kept rather than snapped back, and leaving the
// compact form returns it to the full size. Screenshots go to
// <build>/test-artifacts/.
#include <gtest/gtest.h>

#include "platform/automation.hpp"
#include "shell/desktop_fixture.hpp"
#include "shell/surfaces_x11.hpp"

namespace vexa::shell::test {
namespace {

const bool kWrapped = rerun_under_virtual_display("VEXA_ASSISTANT_DESKTOP_WRAPPED");

constexpr const char* kTitle = "Vexa Assistant";
// The compact form's 188 px height is below the window's minimum.
constexpr int kCompactWidth = 340;
constexpr int kCompactHeight = 220;

bool sized(int width, int height) {
    return eventually([&] {
        const auto rect = mapped_window_rect(kTitle);
        return rect && rect->width == width && rect->height == height;
    });
}

// The inner size last asked of the assistant's window, by the shell's
// opener or through the page's bridge: "{width}x{height}".
std::string requested_size(RunningShell& shell) {
    const auto answer = platform::automation_request(shell.home.automation_socket(), R"({"op":"windows"})");
    if (!answer) return answer.error().message;
    const nlohmann::json windows = nlohmann::json::parse(*answer, nullptr, false);
    if (!windows.contains("value")) return *answer;
    for (const auto& w : windows["value"])
        if (w.value("label", "") == "assistant" && w.contains("requested_size"))
            return std::to_string(w["requested_size"]["width"].get<int>()) + "x" +
                   std::to_string(w["requested_size"]["height"].get<int>());
    return "no assistant window";
}

std::string size_text() {
    const auto rect = mapped_window_rect(kTitle);
    return rect ? std::to_string(rect->width) + "x" + std::to_string(rect->height) : "not mapped";
}

TEST(AssistantDesktop, TheCompactFormResizesOnceAndKeepsALaterSize) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    ASSERT_EQ(shell.invoke("main", "open_detached_assistant"), kOk);
    ASSERT_TRUE(
        eventually([&] { return element_present(shell, "assistant", "[data-testid=detached-assistant]"); }, 30s))
        << shell.eval("assistant", "return document.body.innerText");
    const auto shown = mapped_window_rect(kTitle);
    ASSERT_TRUE(shown) << "the assistant window is mapped";
    EXPECT_NE(shown->height, kCompactHeight) << "the full form leaves the window as the shell made it";

    // The compact form stored, the page starts again.
    ASSERT_EQ(shell.eval("assistant",
                         "localStorage.setItem('vexa_assistant_detached_compact_v1', 'true');"
                         "setTimeout(() => location.reload(), 0); return 1"),
              "1");
    EXPECT_TRUE(sized(kCompactWidth, kCompactHeight)) << size_text();
    EXPECT_TRUE(eventually([&] { return element_present(shell, "assistant", "[data-compact=true]"); }));
    // The size the window settled at counts as the compact size: no reset offered.
    EXPECT_TRUE(eventually([&] { return !element_present(shell, "assistant", "[title='Reset compact size']"); }));
    save_settled_screenshot(shell, "assistant", kTitle, "assistant-desktop-compact.png");

    // A resize afterwards is the operator's: it stays. The page takes a
    // resize within 1,000 ms of its own as its own, so its clock is moved
    // past that instead of waiting it out.
    ASSERT_EQ(shell.eval("assistant", "const now = Date.now.bind(Date); Date.now = () => now() + 1500; return 1"), "1");
    ASSERT_EQ(
        shell.eval("assistant", "await window.__NATIVE_BRIDGE__.window.setSize({width: 420, height: 300}); return 1"),
        "1");
    EXPECT_TRUE(sized(420, 300)) << size_text();
    // The page offers a reset once it has taken the size as the operator's.
    // A resize it asked for in answer would come from that render's effects
    // (run after the next frame) and reach the shell before any later call
    // of the same page, which the shell answers in order: after two rounds
    // of a frame, a task and a bridge call, the size last asked is known.
    EXPECT_TRUE(eventually([&] { return element_present(shell, "assistant", "[title='Reset compact size']"); }))
        << "a reset is offered";
    ASSERT_EQ(shell.eval("assistant",
                         "for (let i = 0; i < 2; ++i) {"
                         "  await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));"
                         "  await window.__NATIVE_BRIDGE__.window.innerSize();"
                         "} return 1"),
              "1");
    EXPECT_EQ(requested_size(shell), "420x300") << "the page asked for another size";
    EXPECT_TRUE(sized(420, 300)) << "snapped back to " << size_text();

    // Leaving the compact form returns the window to the full size.
    ASSERT_EQ(click_element(shell, "assistant", "[data-testid=compact-toggle]"), "\"clicked\"");
    EXPECT_TRUE(sized(360, 390)) << size_text();
    EXPECT_TRUE(eventually([&] { return element_present(shell, "assistant", "[data-compact=false]"); }));
    if (const auto error = save_window_screenshot(kTitle, "assistant-desktop-full.png")) ADD_FAILURE() << *error;
}

}  // namespace
}  // namespace vexa::shell::test
