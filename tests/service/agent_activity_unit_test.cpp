// The agent-activity rules that need no running service: the scrubber,
// shell quoting, ISO times, the hook entries merged into and taken out of a
// settings file, what an inbox file may carry, and where git may run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "agent_activity/agent_event.hpp"
#include "agent_activity/claude_hooks.hpp"
#include "agent_activity/git_probe.hpp"
#include "agent_activity/status_line.hpp"
#include "agent_activity/text_rules.hpp"
#include "support/case_file.hpp"
#include "support/temp_dir.hpp"

namespace vexa::agent_activity {
namespace {

TEST(AgentActivityText, ScrubsSecretLookingText) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"key sk-ant-api03-abcdefghijklmnop done", "key [redacted] done"},
        {"sk-proj-ABCDEFGHIJKLmnop", "[redacted]"},
        {"ghp_abcdefghijklmnopqrstuvwxyz123", "[redacted]"},
        {"AKIAABCDEFGHIJKLMNOP", "[redacted]"},
        {"auth: Bearer abcdefghijklmnopqrstu", "auth: [redacted]"},
        {"https://me:hunter2@example.com/x", "https://me:[redacted]@example.com/x"},
        {"password=hunter2 ok", "password=[redacted] ok"},
        {"DB_PASSWORD: \"s3cret\"", "DB_PASSWORD: \"[redacted]\""},
        {"-----BEGIN RSA PRIVATE KEY-----\nabc\n-----END RSA PRIVATE KEY----- tail", "[redacted] tail"},
        {"run aB3dE5fG7hI9jK1lM3nO5pQ7 now", "run [redacted] now"},
        {"commit 0123456789abcdef0123456789abcdef01234567", "commit 0123456789abcdef0123456789abcdef01234567"},
        {"fixed the login bug", "fixed the login bug"},
    };
    for (const auto& c : cases) {
        std::string s = c.in;
        EXPECT_EQ(scrub_secrets(s), c.in != c.out) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(AgentActivityText, QuotesForAPosixShell) {
    EXPECT_EQ(shell_quote("/home/me/my site"), "'/home/me/my site'");
    EXPECT_EQ(shell_quote("it's"), "'it'\\''s'");
    EXPECT_EQ(shell_quote("$(rm -rf ~)"), "'$(rm -rf ~)'");
}

TEST(AgentActivityText, ReadsIsoTimes) {
    EXPECT_EQ(parse_iso_ms("1970-01-01T00:00:01.500Z"), 1500);
    EXPECT_EQ(parse_iso_ms("1970-01-01T01:00:00+01:00"), 0);
    EXPECT_EQ(parse_iso_ms(iso_utc(1767348060123)), 1767348060123);
    EXPECT_FALSE(parse_iso_ms("yesterday"));
    EXPECT_FALSE(parse_iso_ms("2026-13-01T00:00:00Z"));
}

TEST(AgentActivityHooks, MergesOnceUnderTheMarkerAndRemovesOnlyOurs) {
    HookSetup setup{"/opt/vexa it's/vexa-agent-hook", "/data/agent-inbox", "/home/me/.claude/vexa-usage.jsonl"};
    SettingsJson mine = SettingsJson::parse(
        R"({"z": 1, "hooks": {"Stop": [{"hooks": [{"type": "command", "command": "echo mine"}]}], "PreToolUse": []}, "a": 2})");
    SettingsJson once = with_our_hooks(mine, setup, Preset::Recommended);
    SettingsJson twice = with_our_hooks(once, setup, Preset::Recommended);
    EXPECT_EQ(once, twice);
    EXPECT_EQ(once.begin().key(), "z") << "the operator's key order stays";
    EXPECT_EQ(once["hooks"]["Stop"].size(), 2u);
    EXPECT_EQ(hook_state(once, setup, Preset::Recommended), "connected");
    EXPECT_EQ(hook_state(once, setup, Preset::Detailed), "outdated");
    EXPECT_EQ(hook_state(mine, setup, Preset::Recommended), "missing");
    SettingsJson partial = once;
    partial["hooks"].erase("Notification");
    EXPECT_EQ(hook_state(partial, setup, Preset::Recommended), "incomplete");
    EXPECT_EQ(without_our_hooks(once), mine);
    EXPECT_NE(hook_command(setup, Preset::Minimal).find("'/opt/vexa it'\\''s/vexa-agent-hook' event"),
              std::string::npos);
    EXPECT_FALSE(editable_settings(SettingsJson::parse("[1]")));
    EXPECT_FALSE(editable_settings(SettingsJson::parse(R"({"hooks": {"Stop": {}}})")));

    // The status line: added where there is none, taken out with our hooks,
    // and one of the operator's own is never touched.
    SettingsJson lined = with_our_status_line(once, setup);
    EXPECT_EQ(lined["statusLine"]["command"], status_line_command(setup));
    EXPECT_FALSE(has_other_status_line(lined));
    EXPECT_EQ(with_our_status_line(lined, setup), lined);
    EXPECT_EQ(without_our_hooks(lined), mine);
    SettingsJson theirs = mine;
    theirs["statusLine"] = {{"type", "command"}, {"command", "my-line"}};
    EXPECT_TRUE(has_other_status_line(theirs));
    EXPECT_EQ(with_our_status_line(theirs, setup)["statusLine"]["command"], "my-line");
    EXPECT_EQ(without_our_hooks(theirs), theirs);
}

TEST(AgentActivityEvents, KeepsOnlyWhatTheMonitorNeeds) {
    Json payload = {{"session_id", "abc"},
                    {"cwd", "/p"},
                    {"hook_event_name", "UserPromptSubmit"},
                    {"prompt", "secret plan"},
                    {"transcript_path", "/t"},
                    {"model", {{"id", "claude-x"}}}};
    AgentEvent e = event_from_hook_payload(payload, kind_of_hook_event("UserPromptSubmit"), 1000);
    Json file = event_to_json(e);
    EXPECT_EQ(file["kind"], "turn_start");
    EXPECT_EQ(file["model"], "claude-x");
    EXPECT_EQ(file.dump().find("secret plan"), std::string::npos);
    EXPECT_EQ(file.dump().find("/t\""), std::string::npos);
    ASSERT_TRUE(event_from_json(file));

    struct Bad {
        const char* what;
        Json change;
    };
    const Bad bad[] = {
        {"unknown kind", {{"kind", "prompt"}}},
        {"relative folder", {{"cwd", "p"}}},
        {"session id with a slash", {{"session_id", "../x"}}},
        {"bad time", {{"at", "soon"}}},
        {"other version", {{"v", 2}}},
    };
    for (const auto& b : bad) {
        Json f = file;
        f.update(b.change);
        EXPECT_FALSE(event_from_json(f)) << b.what;
    }
}

TEST(AgentActivityEvents, KeepsTheEffortTheStopPayloadReports) {
    const Json forms[] = {{{"level", "high"}}, "high"};
    for (const Json& effort : forms) {
        Json payload = {{"session_id", "abc"},
                        {"cwd", "/p"},
                        {"hook_event_name", "Stop"},
                        {"model", "claude-opus-x"},
                        {"effort", effort}};
        Json file = event_to_json(event_from_hook_payload(payload, kind_of_hook_event("Stop"), 1000));
        EXPECT_EQ(file["effort"], "high") << effort.dump();
        auto back = event_from_json(file);
        ASSERT_TRUE(back) << effort.dump();
        EXPECT_EQ(back->effort, "high");
        EXPECT_EQ(back->model, "claude-opus-x");
    }
}

TEST(AgentActivityEvents, TakesSessionIdsThatAreNotPlainTokens) {
    Json file = event_to_json(event_from_hook_payload(
        Json{{"session_id", "x"}, {"cwd", "/p"}, {"hook_event_name", "Stop"}}, "turn_end", 1000));
    for (const char* id : {"my session", "it's", "a;rm -rf", "say \"hi\"", "$(x)"}) {
        file["session_id"] = id;
        auto e = event_from_json(file);
        ASSERT_TRUE(e) << id;
        EXPECT_EQ(e->session_id, id);
    }
    for (const char* id : {"a/b", "line\nbreak", ""}) {
        file["session_id"] = id;
        EXPECT_FALSE(event_from_json(file)) << id;
    }
    file["session_id"] = std::string(129, 'a');
    EXPECT_FALSE(event_from_json(file));
}

TEST(AgentActivityStatusLine, TheUsageFileKeepsTheLatestWindowsWithinItsBound) {
    const test::TempDir home("vexa-status-line");
    const std::string file = home.file(".claude/vexa-usage.jsonl");
    auto input = [](int percent) {
        return Json{{"rate_limits", {{"five_hour", {{"used_percentage", percent}, {"resets_at", 1790000000}}}}}};
    };
    EXPECT_FALSE(usage_line_of(Json{{"model", {{"id", "m"}}}})) << "no windows, nothing to record";
    EXPECT_FALSE(usage_line_of(input(-1))) << "a negative share is not a reading";
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(record_usage_line(file, *usage_line_of(input(i % 100))));
    std::error_code ec;
    EXPECT_LE(std::filesystem::file_size(file, ec), 64u * 1024);
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    EXPECT_EQ(Json::parse(last)["five_hour"]["used_percent"], 99);
    EXPECT_EQ(Json::parse(last).contains("seven_day"), false);
    EXPECT_FALSE(record_usage_line("relative/file.jsonl", *usage_line_of(input(1))));
}

// The rule the pages' agentText applies too, from the case table both run.
TEST(AgentActivityText, StatedTextFollowsTheSharedCases) {
    const Json table = vexa::test::read_case_file("web/main/agent-ops/agent-text-cases.json");
    ASSERT_FALSE(table["cases"].empty());
    for (const auto& c : table["cases"])
        EXPECT_EQ(is_stated_by_agent(c["text"].get<std::string>()), c["stated"].get<bool>()) << c["text"];
}

// A stand-in git first on PATH that records its arguments, so the test sees
// whether git was started at all.
class RecordingGit : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string script = dir_ + "/git";
        std::ofstream(script) << "#!/bin/sh\necho \"$@\" >> '" << dir_ << "/calls'\necho main\n";
        ::chmod(script.c_str(), 0700);
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        ::setenv("PATH", (dir_ + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", old_path_.c_str(), 1); }
    std::string calls() const {
        std::ifstream f(dir_ + "/calls");
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    const test::TempDir folder_{"vexa-git-probe"};
    const std::string& dir_ = folder_.path();
    std::string old_path_;
};

TEST_F(RecordingGit, RunsOnlyInAnAbsoluteExistingFolder) {
    const std::string file = dir_ + "/git";
    for (const std::string& where : {std::string("relative/project"), std::string("."), std::string(""),
                                     std::string("/no/such/folder/anywhere"), file}) {
        GitFacts f = git_facts(where);
        EXPECT_FALSE(f.top) << where;
        EXPECT_FALSE(git_subject(where, "HEAD")) << where;
    }
    EXPECT_EQ(calls(), "") << "git was started for a folder it must not read";

    GitFacts f = git_facts(dir_);
    EXPECT_EQ(f.top, "main");
    EXPECT_EQ(calls().rfind("--no-pager -c core.fsmonitor=false -C " + dir_ + " rev-parse --show-toplevel\n", 0), 0u)
        << calls();
}

}  // namespace
}  // namespace vexa::agent_activity
