// The main window's exports in the real shell over the real backend: RAW CSV
// twice lands as two files in the user's download folder (the second under a
// numbered name), a download of anything but the page's own data is refused,
// and the printed report (straight to a PDF file in the test shell) holds the
// report's heading.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "shell/desktop_fixture.hpp"

namespace vexa::shell::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const bool kWrapped = rerun_under_virtual_display("VEXA_BILLING_DESKTOP_WRAPPED");

constexpr const char* kPin = "2468";

std::set<std::string> files_in(const std::string& dir) {
    std::set<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) out.insert(e.path().filename().string());
    return out;
}

// The PDF's text as poppler reads it; empty when it cannot.
std::string pdf_text(const std::string& path) {
    const std::string command = "pdftotext -layout '" + path + "' - 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe) return {};
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
    return out;
}

// Starts a download of `href` under `name` from the main window, as a link with a download name does.
void start_download(RunningShell& shell, const std::string& href, const std::string& name) {
    shell.eval("main", "const a = document.createElement('a'); a.href = " + json(href).dump() + "; a.download = " +
                           json(name).dump() + "; document.body.append(a); a.click(); a.remove(); return 1;");
}

TEST(BillingDesktop, SavesEachCsvUnderItsOwnNameRefusesForeignDownloadsAndPrintsToPdf) {
    RunningShell shell;
    shell.start();
    shell.wait_for_pages();
    pass_master_pin_gate(shell, kPin);
    ASSERT_EQ(click_element(shell, "main", ".vexa-sidebar button[data-view=\"billing\"]"), "\"clicked\"");
    ASSERT_TRUE(eventually([&] { return element_present(shell, "main", ".billing-view"); }, 30s))
        << shell.eval("main", "return document.body.innerText");
    const std::string downloads = shell.home.root.path() + "/Downloads";

    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(click_element(shell, "main", ".billing-exports button", "RAW CSV"), "\"clicked\"");
        const std::string name = i == 0 ? "vexa-billing-api-thisMonth.csv" : "vexa-billing-api-thisMonth (1).csv";
        ASSERT_TRUE(eventually([&] { return read_text(downloads + "/" + name).starts_with("# VEXA-MONITOR"); }, 20s))
            << name << " in " << json(files_in(downloads)).dump() << "\n"
            << shell.stderr_text();
    }
    const std::string first = read_text(downloads + "/vexa-billing-api-thisMonth.csv");
    EXPECT_NE(first.find("\n# Source: API\n"), std::string::npos) << first;
    // The same slice twice; only the generation time differs.
    auto without_time = [](std::string text) {
        const auto at = text.find("# Generated: ");
        if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
        return text;
    };
    EXPECT_EQ(without_time(first), without_time(read_text(downloads + "/vexa-billing-api-thisMonth (1).csv")));

    // A data: URL carries its own bytes: saved too.
    start_download(shell, "data:text/plain;charset=utf-8,hello%2C%20there", "note.txt");
    EXPECT_TRUE(eventually([&] { return read_text(downloads + "/note.txt") == "hello, there"; }, 10s))
        << json(files_in(downloads)).dump() << "\n"
        << shell.stderr_text();

    // A download of one of the app's own pages (not data the page made) is refused.
    // It has ended once the shell refused it or the engine gave it up.
    auto ended = [&] {
        const std::string err = shell.stderr_text();
        return count_text(err, "[vexa-desktop] refused a download the page did not make itself\n") +
               count_text(err, "[platform] a download failed: ");
    };
    const auto before = ended();
    start_download(shell, "/index.html", "page.html");
    EXPECT_TRUE(eventually([&] { return ended() > before; }, 10s)) << shell.stderr_text();
    EXPECT_EQ(files_in(downloads).count("page.html"), 0u);

    const std::string title = shell.eval("main", "return document.title");
    ASSERT_EQ(click_element(shell, "main", ".billing-exports button", "PDF"), "\"clicked\"");
    const std::string pdf = downloads + "/main-print.pdf";
    std::string text;
    EXPECT_TRUE(eventually(
        [&] {
            text = pdf_text(pdf);
            return text.find("VEXA-MONITOR BILLING REPORT") != std::string::npos;
        },
        30s))
        << json(files_in(downloads)).dump() << "\n"
        << text << "\n"
        << shell.stderr_text();
    EXPECT_NE(text.find("Source: API"), std::string::npos) << text;
    for (const auto& name : files_in(downloads)) {
        std::error_code ec;
        if (name.ends_with(".pdf"))
            fs::copy_file(downloads + "/" + name, artifacts_dir() + "/billing-desktop-" + name,
                          fs::copy_options::overwrite_existing, ec);
    }
    EXPECT_TRUE(eventually([&] { return shell.eval("main", "return document.title") == title; }))
        << "the title comes back after printing";
}

}  // namespace
}  // namespace vexa::shell::test
