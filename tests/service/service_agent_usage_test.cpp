// GET /agents/usage from the agents' local files: the newest Codex rollout's
// last rate-limit report and the last Claude Code status-line push; a file
// that grows is read again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "service/service_client.hpp"

namespace vexa::test {
namespace {

TEST(ServiceAgentUsage, ReadsTheAgentsLocalUsageFiles) {
    ServiceProcess::Options options;
    options.folder = make_service_folder();
    std::string codex = options.folder->path() + "/codex/sessions/2026/01/02";
    std::filesystem::create_directories(codex);
    std::string claude = options.folder->path() + "/claude-usage.jsonl";
    std::ofstream(options.folder->path() + "/local-sources.json") << Json{
        {"agent_usage",
         {{"codex_sessions_dir", options.folder->path() + "/codex/sessions"},
          {"claude_code_usage_file", claude}}}}.dump();
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);

    Json none = service->get("/agents/usage").json();
    EXPECT_EQ(none["codex"]["status"], "unavailable");
    EXPECT_EQ(none["claude_code"]["status"], "unavailable");

    {
        std::ofstream f(codex + "/rollout-2026-01-02T10-00-00-abc.jsonl");
        f << R"({"timestamp":"2026-01-02T10:00:00.000Z","type":"session_meta","payload":{}})"
          << "\n";
        f << R"({"timestamp":"2026-01-02T10:01:00.000Z","type":"event_msg","payload":{"type":"token_count","rate_limits":{"primary":{"used_percent":12.5,"window_minutes":300,"resets_in_seconds":600},"secondary":{"used_percent":40,"window_minutes":10080,"resets_at":1767400000}}}})"
          << "\n";
        f << "not json at all\n";
    }
    std::ofstream(claude)
        << R"({"five_hour":{"used_percent":30,"resets_at":1767390000},"seven_day":{"used_percent":55,"resets_at":1767900000}})"
        << "\n";

    Json usage = service->get("/agents/usage").json();
    const Json& c = usage["codex"];
    EXPECT_EQ(c["status"], "ok");
    EXPECT_EQ(c["source_class"], "codex_rollout_jsonl");
    EXPECT_EQ(c["primary"]["used_percent"], 12.5);
    EXPECT_EQ(c["primary"]["window_minutes"], 300);
    EXPECT_EQ(c["primary"]["resets_at"], 1767348060.0 + 600);  // the line's time plus the reset offset
    EXPECT_EQ(c["secondary"]["resets_at"], 1767400000);
    EXPECT_EQ(usage["claude_code"]["five_hour"]["used_percent"], 30);
    EXPECT_EQ(usage["claude_code"]["seven_day"]["used_percent"], 55);

    // A new push changes the file's size, so it is read again.
    std::ofstream(claude, std::ios::app)
        << R"({"five_hour":{"used_percent":31.5,"resets_at":1767390000},"seven_day":{"used_percent":55,"resets_at":1767900000}})"
        << "\n";
    EXPECT_EQ(service->get("/agents/usage").json()["claude_code"]["five_hour"]["used_percent"], 31.5);

    // Files are read from their end back to the last usable line: one that
    // spans several read blocks counts whole; a longer one than a line may
    // be, or one still being written (no line end, not yet JSON), is passed
    // over for the line before it.
    const std::string padding(600u << 10, 'p');
    std::ofstream(claude, std::ios::app)
        << R"({"pad":")" << padding
        << R"(","five_hour":{"used_percent":44,"resets_at":1767390000},"seven_day":{"used_percent":56,"resets_at":1767900000}})"
        << "\n"
        << R"({"session":"no windows here"})"
        << "\n"
        << R"({"five_hour":{"used_percent":99,"resets)";
    Json spanning = service->get("/agents/usage").json()["claude_code"];
    EXPECT_EQ(spanning["five_hour"]["used_percent"], 44) << spanning.dump().substr(0, 300);
    EXPECT_EQ(spanning["seven_day"]["used_percent"], 56);
    std::ofstream(claude, std::ios::app) << "\n"
                                         << R"({"pad":")" << std::string(5u << 20, 'q')
                                         << R"(","five_hour":{"used_percent":77}})"
                                         << "\n";
    EXPECT_EQ(service->get("/agents/usage").json()["claude_code"]["five_hour"]["used_percent"], 44)
        << "a line past the bound is not read";
    // Demonstration modes keep their own synthetic usage.
    EXPECT_EQ(service->get("/agents/usage", "showcase").status, 400);
}

}  // namespace
}  // namespace vexa::test
