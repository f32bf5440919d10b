// /agent-activity against the running service, on real temporary git
// projects: the refusals, the merge into an operator's settings file and its
// removal, the file-safety refusals, and the installed hook command feeding
// first-report through the inbox (also while the service is down), and what
// the where-you-left-off answers make of a session with a commit in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "service/service_client.hpp"
#include "support/ascii.hpp"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Commits in a project with a fixed identity; answers the new HEAD.
std::string commit(const std::string& dir, const std::string& subject) {
    const std::string git = "git -C " + quote(dir) + " -c user.email=t@example.invalid -c user.name=T ";
    EXPECT_EQ(std::system((git + "commit -q --allow-empty -m " + quote(subject)).c_str()), 0);
    FILE* p = ::popen(("git -C " + quote(dir) + " rev-parse HEAD").c_str(), "r");
    char buf[128] = {};
    std::string head = std::fgets(buf, sizeof buf, p) ? buf : "";
    ::pclose(p);
    while (!head.empty() && head.back() == '\n') head.pop_back();
    return head;
}

std::string iso_now() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    std::time_t secs = ms / 1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

std::size_t count_of(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

HttpAnswer send_delete(const ServiceProcess& s, const Json& body) {
    Request r;
    r.method = "DELETE";
    r.path = "/agent-activity/integrations";
    r.body = body.dump();
    r.headers = {{"X-Vexa-Mode", "live"}};
    return s.send(r);
}

Json install_body(const std::string& root, const std::string& digest = "") {
    Json b = {{"provider", "claude_code"}, {"project_path", root}, {"preset", "recommended"}};
    if (!digest.empty()) b["digest"] = digest;
    return b;
}

// Runs a shell command line with the given stdin; answers (exit status, stdout).
std::pair<int, std::string> run_with_stdin(const std::string& command, const std::string& input) {
    const TempDir folder("vexa-hook-input");
    const std::string in_file = folder.file("stdin.json");
    write_text(in_file, input);
    FILE* p = ::popen((command + " < " + quote(in_file)).c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::string session_start_command(const std::string& root) {
    Json settings = Json::parse(read_text(root + "/.claude/settings.local.json"));
    return settings["hooks"]["SessionStart"].back()["hooks"][0]["command"].get<std::string>();
}

class AgentActivity : public ::testing::Test {
protected:
    void SetUp() override {
        options_.folder = make_service_folder();
        // A home of its own: the user's settings and the usage file live there.
        home_ = fresh_folder();
        options_.extra_env = {"HOME=" + home_};
        service_ = ServiceProcess::start(options_);
        ASSERT_NE(service_, nullptr);
    }
    void restart() {
        service_.reset();
        service_ = ServiceProcess::start(options_);
        ASSERT_NE(service_, nullptr);
    }
    HttpAnswer preview(const std::string& root) {
        return service_->post("/agent-activity/integrations/preview", install_body(root));
    }
    // The hook command of one event in an installed project, run with this payload.
    void hook(const std::string& root, const Json& payload) {
        auto [code, out] = run_with_stdin(session_start_command(root), payload.dump());
        EXPECT_EQ(code, 0) << payload.dump();
    }
    // A fresh temporary folder, removed after the test.
    std::string fresh_folder() { return folders_.emplace_back(std::make_unique<TempDir>("vexa-agent-test"))->path(); }
    // A fresh git project (no commits needed) in its own temporary folder.
    std::string make_git_project(const std::string& name = "my-site") {
        std::string dir = fresh_folder() + "/" + name;
        fs::create_directories(dir);
        EXPECT_EQ(std::system(("git init -q " + quote(dir)).c_str()), 0);
        return dir;
    }
    // Declared first: the folders go after the service that used them.
    std::vector<std::unique_ptr<TempDir>> folders_;
    std::string home_;
    ServiceProcess::Options options_;
    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(AgentActivity, RefusesFoldersThatAreNotAbsoluteExistingGitProjects) {
    std::string plain = fresh_folder();
    std::string file = plain + "/file.txt";
    write_text(file, "x");
    struct Case {
        std::string path, code;
    };
    const Case cases[] = {
        {"projects/my-site", "not_absolute"},    {"'" + plain + "'", "not_absolute"}, {"", "not_absolute"},
        {plain + "/missing", "not_a_directory"}, {file, "not_a_directory"},           {plain, "not_a_git_repo"},
    };
    for (const auto& c : cases) {
        for (const char* route : {"/agent-activity/integrations/preview", "/agent-activity/integrations"}) {
            auto a = service_->post(route, install_body(c.path));
            EXPECT_EQ(a.status, 400) << c.path;
            EXPECT_EQ(a.json()["error"], c.code) << route << " " << c.path;
        }
    }
    EXPECT_FALSE(fs::exists(plain + "/.claude"));
    EXPECT_EQ(
        service_->post("/agent-activity/integrations/preview", Json{{"provider", "cursor"}, {"project_path", plain}})
            .json()["error"],
        "unknown_provider");
}

TEST_F(AgentActivity, InstallKeepsTheOperatorsSettingsAndRemovalTakesOutOnlyOurs) {
    std::string root = make_git_project();
    fs::create_directories(root + "/.claude");
    const std::string mine =
        R"j({"permissions":{"allow":["Bash(ls)"]},"hooks":{"Stop":[{"hooks":[{"type":"command","command":"echo mine"}]}]},"model":"x"})j";
    write_text(root + "/.claude/settings.local.json", mine);
    ::chmod((root + "/.claude/settings.local.json").c_str(), 0640);

    auto p = preview(root);
    ASSERT_EQ(p.status, 200) << p.body;
    Json pv = p.json();
    EXPECT_EQ(pv["will_create"], false);
    EXPECT_EQ(pv["project_name"], "my-site");
    EXPECT_EQ(read_text(root + "/.claude/settings.local.json"), mine) << "a preview writes nothing";

    auto i = service_->post("/agent-activity/integrations", install_body(root, pv["digest"]));
    ASSERT_EQ(i.status, 200) << i.body;
    EXPECT_EQ(i.json()["project_root"], fs::canonical(root).string());
    EXPECT_TRUE(i.json()["installed_at"].is_string());
    EXPECT_TRUE(i.json()["exclude_skipped_reason"].is_null());
    const std::string written = read_text(root + "/.claude/settings.local.json");
    EXPECT_EQ(written, pv["merged_json_text"].get<std::string>()) << "what is written is what the preview showed";
    Json w = Json::parse(written);
    EXPECT_EQ(w["permissions"]["allow"][0], "Bash(ls)");
    EXPECT_EQ(w["model"], "x");
    EXPECT_EQ(w["hooks"]["Stop"][0]["hooks"][0]["command"], "echo mine");
    EXPECT_EQ(count_of(written, " event --marker vexa-monitor-v1"), 5u);
    EXPECT_EQ(count_of(written, " statusline --marker vexa-monitor-v1"), 1u);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/.claude/settings.local.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the file keeps its mode";

    // Installing again changes nothing: our entries appear once.
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200);
    EXPECT_EQ(read_text(root + "/.claude/settings.local.json"), written);
    const std::string exclude = read_text(root + "/.git/info/exclude");
    EXPECT_EQ(count_of(exclude, "/.claude/settings.local.json"), 1u);
    EXPECT_EQ(std::system(("cd " + quote(root) + " && test -z \"$(git status --porcelain)\"").c_str()), 0)
        << "the settings file stays out of git status";

    Json list = service_->get("/agent-activity/integrations").json();
    ASSERT_EQ(list["integrations"].size(), 1u);
    EXPECT_EQ(list["integrations"][0]["state"], "connected");
    EXPECT_EQ(list["platform_supported"], true);

    auto d = send_delete(*service_, Json{{"provider", "claude_code"}, {"project_path", root}});
    ASSERT_EQ(d.status, 200) << d.body;
    EXPECT_EQ(d.json()["removed"], true);
    EXPECT_EQ(Json::parse(read_text(root + "/.claude/settings.local.json")), Json::parse(mine));
    EXPECT_TRUE(service_->get("/agent-activity/integrations").json()["integrations"].empty());
}

TEST_F(AgentActivity, AFolderNamedThroughALinkIsConnectedAtItsRealPath) {
    std::string root = make_git_project();
    std::string alias = fresh_folder() + "/alias";
    fs::create_directory_symlink(root, alias);
    auto i = service_->post("/agent-activity/integrations", install_body(alias));
    ASSERT_EQ(i.status, 200) << i.body;
    EXPECT_EQ(i.json()["project_root"], fs::canonical(root).string());
    EXPECT_TRUE(fs::is_regular_file(root + "/.claude/settings.local.json"));
}

TEST_F(AgentActivity, CreatesTheSettingsFileWhenThereIsNone) {
    std::string root = make_git_project();
    Json pv = preview(root).json();
    EXPECT_EQ(pv["will_create"], true);
    EXPECT_EQ(pv["digest"], "absent");
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root, "absent")).status, 200);
    struct stat st {};
    ASSERT_EQ(::stat((root + "/.claude/settings.local.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary sibling is left behind.
    std::size_t entries = 0;
    for (auto& e : fs::directory_iterator(root + "/.claude")) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1u);
}

TEST_F(AgentActivity, LeavesLinksForeignFilesAndInvalidJsonUntouched) {
    struct Case {
        const char* name;
        std::function<void(const std::string& root, const std::string& outside)> plant;
        std::string code_prefix;
    };
    const Case cases[] = {
        {"linked settings file",
         [](const std::string& root, const std::string& outside) {
             fs::create_directories(root + "/.claude");
             fs::create_symlink(outside, root + "/.claude/settings.local.json");
         },
         "unsafe_"},
        {"linked settings folder",
         [](const std::string& root, const std::string& outside) {
             fs::create_directory_symlink(fs::path(outside).parent_path(), root + "/.claude");
         },
         "unsafe_"},
        {"settings file of another owner",
         [](const std::string& root, const std::string&) {
             fs::create_directories(root + "/.claude");
             write_text(root + "/.claude/settings.local.json", "{}");
             ASSERT_EQ(::chown((root + "/.claude/settings.local.json").c_str(), 65534, 65534), 0);
         },
         "unsafe_"},
        {"invalid JSON",
         [](const std::string& root, const std::string&) {
             fs::create_directories(root + "/.claude");
             write_text(root + "/.claude/settings.local.json", "{\"hooks\": [oops");
         },
         "invalid_settings_json"},
        {"hooks of an unknown shape",
         [](const std::string& root, const std::string&) {
             fs::create_directories(root + "/.claude");
             write_text(root + "/.claude/settings.local.json", R"({"hooks": "not an object"})");
         },
         "invalid_settings_json"},
    };
    for (const auto& c : cases) {
        std::string root = make_git_project();
        std::string outside_dir = fresh_folder();
        std::string outside = outside_dir + "/settings.local.json";
        write_text(outside, "{\"theirs\": true}");
        c.plant(root, outside);
        const std::string before =
            fs::is_symlink(root + "/.claude/settings.local.json") || fs::is_symlink(root + "/.claude")
                ? ""
                : read_text(root + "/.claude/settings.local.json");
        for (const char* route : {"/agent-activity/integrations/preview", "/agent-activity/integrations"}) {
            auto a = service_->post(route, install_body(root));
            EXPECT_EQ(a.status, 400) << c.name;
            EXPECT_EQ(a.json()["error"].get<std::string>().rfind(c.code_prefix, 0), 0u) << c.name << ": " << a.body;
        }
        EXPECT_EQ(read_text(outside), "{\"theirs\": true}") << c.name;
        if (!before.empty()) {
            EXPECT_EQ(read_text(root + "/.claude/settings.local.json"), before) << c.name;
        }
        auto d = send_delete(*service_, Json{{"provider", "claude_code"}, {"project_path", root}});
        EXPECT_EQ(d.status, 400) << c.name;
        EXPECT_EQ(read_text(outside), "{\"theirs\": true}") << c.name;
    }
}

TEST_F(AgentActivity, RefusesAChangeToASettingsFileEditedSinceThePreview) {
    std::string root = make_git_project();
    fs::create_directories(root + "/.claude");
    write_text(root + "/.claude/settings.local.json", R"({"a": 1})");
    Json pv = preview(root).json();
    write_text(root + "/.claude/settings.local.json", R"({"a": 2})");
    auto i = service_->post("/agent-activity/integrations", install_body(root, pv["digest"]));
    EXPECT_EQ(i.status, 409);
    EXPECT_EQ(i.json()["error"], "concurrent_modification");
    EXPECT_EQ(read_text(root + "/.claude/settings.local.json"), R"({"a": 2})");
}

TEST_F(AgentActivity, TheInstalledHookFeedsFirstReportAlsoWhileTheServiceIsDown) {
    std::string root = make_git_project();
    auto i = service_->post("/agent-activity/integrations", install_body(root));
    ASSERT_EQ(i.status, 200) << i.body;
    const std::string real = i.json()["project_root"];
    const std::string installed_at = i.json()["installed_at"];
    const std::string first_report =
        "/agent-activity/integrations/first-report?provider=claude_code&project_root=" + real +
        "&since=" + installed_at;
    EXPECT_TRUE(service_->get(first_report).json()["report"].is_null());

    const std::string command = session_start_command(root);
    Json start = {{"session_id", "sess-1"},
                  {"cwd", real},
                  {"hook_event_name", "SessionStart"},
                  {"source", "startup"},
                  {"model", "claude-test"},
                  {"transcript_path", "/tmp/TRANSCRIPT-PATH"}};
    auto started = std::chrono::steady_clock::now();
    auto [code, out] = run_with_stdin(command, start.dump());
    EXPECT_EQ(code, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_NE(out.find(" note --inbox "), std::string::npos) << "the recommended preset tells the agent about notes";
    Json prompt = {{"session_id", "sess-1"},
                   {"cwd", real},
                   {"hook_event_name", "UserPromptSubmit"},
                   {"prompt", "TOP-SECRET-PROMPT-TEXT please refactor"}};
    auto [code2, out2] = run_with_stdin(command, prompt.dump());
    EXPECT_EQ(code2, 0);
    EXPECT_EQ(out2, "") << "other events print nothing";

    Json report = service_->get(first_report).json()["report"];
    ASSERT_FALSE(report.is_null());
    EXPECT_EQ(report["session_id"], "sess-1");
    EXPECT_TRUE(report["received_at"].is_string());

    Json overview = service_->get("/agent-activity/overview").json();
    ASSERT_EQ(overview["items"].size(), 1u);
    EXPECT_EQ(overview["items"][0]["session"]["session_id"], "sess-1");
    EXPECT_EQ(overview["items"][0]["project"]["root"], real);
    EXPECT_EQ(overview["items"][0]["model_observed"], "claude-test");
    Json details = service_->get("/agent-activity/sessions/claude_code/sess-1").json();
    EXPECT_EQ(details["timeline"].size(), 2u);
    EXPECT_NE(details["handoff_markdown"].get<std::string>().find(real), std::string::npos);
    EXPECT_EQ(service_->get("/agent-activity/sessions/claude_code/nope").status, 404);

    // The service is down: the hook still exits 0 at once and its file waits.
    service_.reset();
    const std::string down_since = iso_now();
    Json later = {{"session_id", "sess-2"}, {"cwd", real}, {"hook_event_name", "SessionStart"}};
    auto [code3, out3] = run_with_stdin(command, later.dump());
    EXPECT_EQ(code3, 0);
    restart();
    Json r2 = service_
                  ->get("/agent-activity/integrations/first-report?provider=claude_code&project_root=" + real +
                        "&since=" + down_since)
                  .json();
    ASSERT_FALSE(r2["report"].is_null()) << r2.dump();
    EXPECT_EQ(r2["report"]["session_id"], "sess-2");

    // No prompt text and no transcript path reach the store.
    service_.reset();
    for (const char* suffix : {"", "-wal"}) {
        std::string db = read_text(options_.folder->path() + "/agent_activity.db" + suffix);
        EXPECT_EQ(db.find("TOP-SECRET-PROMPT-TEXT"), std::string::npos) << suffix;
        EXPECT_EQ(db.find("TRANSCRIPT-PATH"), std::string::npos) << suffix;
    }
}

TEST_F(AgentActivity, ASessionWithACommitGivesTheItemTheCommitTheTimelineAndTheHandoff) {
    std::string root = make_git_project("it's-site");
    const std::string first = commit(root, "Start the site");
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200);
    const std::string real = fs::canonical(root).string();
    const std::string command = session_start_command(root);
    auto hook = [&](const char* session, const char* event) {
        auto [code, out] =
            run_with_stdin(command, Json{{"session_id", session}, {"cwd", real}, {"hook_event_name", event}}.dump());
        EXPECT_EQ(code, 0) << event;
        // This answer first takes in what waits in the inbox, so each event
        // is stored (and its git state read) before the test's next commit.
        EXPECT_EQ(
            service_->get("/agent-activity/integrations/first-report?provider=claude_code&project_root=" + real).status,
            200);
    };
    hook("sess-c", "SessionStart");
    hook("sess-c", "UserPromptSubmit");
    const std::string second = commit(root, "Fix the login form");
    hook("sess-c", "Stop");
    hook("sess-c", "SessionEnd");

    Json overview = service_->get("/agent-activity/overview").json();
    ASSERT_EQ(overview["items"].size(), 1u) << overview.dump();
    Json item = overview["items"][0];
    EXPECT_EQ(item["type"], "session");
    EXPECT_EQ(item["provider"], "claude_code");
    EXPECT_EQ(item["project"]["name"], "it's-site");
    EXPECT_TRUE(item["session"]["ended_at"].is_string());
    EXPECT_EQ(item["session"]["last_event_kind"], "session_end");
    EXPECT_EQ(item["git"]["head"], second);
    EXPECT_EQ(item["git"]["head_subject"], "Fix the login form");
    ASSERT_EQ(item["commits_observed"].size(), 1u);
    EXPECT_EQ(item["commits_observed"][0]["head"], second);
    EXPECT_EQ(item["commits_observed"][0]["subject"], "Fix the login form");
    EXPECT_EQ(item["resume"]["availability"], "available");
    EXPECT_EQ(item["resume"]["command"], "cd " + quote(real) + " && claude --resume 'sess-c'");

    Json details = service_->get("/agent-activity/sessions/claude_code/sess-c").json();
    std::vector<std::string> kinds;
    for (const auto& t : details["timeline"]) kinds.push_back(t["kind"]);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"session_start", "turn_start", "commit_observed", "turn_end", "session_end"}));
    EXPECT_EQ(details["timeline"][2]["source_class"], "local_git_observed");
    EXPECT_EQ(details["timeline"][0]["source_class"], "hook_observed");
    const std::string md = details["handoff_markdown"];
    EXPECT_EQ(md.rfind("# Agent handoff\n", 0), 0u) << md;
    EXPECT_NE(md.find("- Commits seen (git): 1 · " + second.substr(0, 7) + " Fix the login form\n"), std::string::npos)
        << md;
    EXPECT_NE(md.find("- HEAD (git): " + second.substr(0, 7) + "\n"), std::string::npos) << md;
    EXPECT_NE(md.find("- Session id (hook): sess-c\n"), std::string::npos) << md;
    EXPECT_NE(md.find("\nBefore continuing, verify with git the current branch, HEAD, working tree and commits.\n"),
              std::string::npos);
    EXPECT_NE(first, second);

    // An id the shell could read as more than a word is never offered as a command.
    hook("sess.c..2", "SessionStart");
    Json hostile = service_->get("/agent-activity/sessions/claude_code/sess.c..2").json();
    EXPECT_EQ(hostile["item"]["resume"]["availability"], "unavailable") << hostile.dump();
    EXPECT_TRUE(hostile["item"]["resume"]["command"].is_null());

    for (const char* unknown : {"/agent-activity/sessions/claude_code/nope", "/agent-activity/tasks/project-0"}) {
        auto a = service_->get(unknown);
        EXPECT_EQ(a.status, 404) << unknown;
        EXPECT_TRUE(a.json()["detail"].is_string()) << a.body;
    }
    for (const char* mode : {"showcase", "sandbox"})
        EXPECT_EQ(service_->get("/agent-activity/sessions/claude_code/sess-c", mode).json()["available"], false);
}

TEST_F(AgentActivity, NotesAreScrubbedAndMalformedFilesAreSetAside) {
    std::string root = make_git_project();
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200);
    const std::string real = fs::canonical(root).string();
    const std::string command = session_start_command(root);
    auto [code, out] =
        run_with_stdin(command, Json{{"session_id", "s-9"}, {"cwd", real}, {"hook_event_name", "SessionStart"}}.dump());
    ASSERT_EQ(code, 0);
    // The note command as the instructions give it.
    std::string note = out.substr(0, out.find(" --task"));
    note = note.substr(note.find('\''));
    note += " --cwd " + quote(real) + " --status blocked --why " +
            quote("needs key sk-ant-api03-abcdefghijklmnopqrstuv") + " --next " + quote("ask the operator") +
            " --task " + quote("Fix login");
    auto [ncode, nout] = run_with_stdin(note, "");
    EXPECT_EQ(ncode, 0);

    const std::string inbox = options_.folder->path() + "/agent-inbox";
    write_text(inbox + "/0000000000001-garbage.json", "{not json");
    write_text(inbox + "/0000000000002-wrong.json", R"({"v": 1, "kind": "prompt", "prompt": "x"})");
    // first-report takes what is waiting before it answers.
    service_->get("/agent-activity/integrations/first-report?provider=claude_code&project_root=" + real + "&since=");
    EXPECT_TRUE(fs::exists(inbox + "/rejected/0000000000001-garbage.json"));
    EXPECT_TRUE(fs::exists(inbox + "/rejected/0000000000002-wrong.json"));
    struct stat st {};
    ASSERT_EQ(::stat(inbox.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Json item = service_->get("/agent-activity/overview").json()["items"][0];
    EXPECT_EQ(item["title"], "Fix login");
    EXPECT_EQ(item["agent_state"]["status"], "blocked");
    EXPECT_EQ(item["agent_state"]["why"], "needs key [redacted]");
    EXPECT_EQ(item["agent_state"]["next"], "ask the operator");
    // The hook's nearest ancestor that is not a shell: this test, still running.
    EXPECT_EQ(item["process"]["state"], "open");
    std::string task = "/agent-activity/tasks/" +
                       service_->get("/agent-activity/overview").json()["items"][0]["id"].get<std::string>();
    EXPECT_EQ(service_->get(task).status, 404) << "a session id is not a task id";
}

TEST_F(AgentActivity, DisconnectTakesAwayTheSettingsFileItMadeWhenNothingElseIsLeft) {
    struct Case {
        const char* name;
        std::function<void(const std::string& root)> before;  // before connecting
        std::function<void(const std::string& root)> after;   // between connecting and disconnecting
        bool file_stays, folder_stays;
    };
    const Case cases[] = {
        {"made by connecting, untouched", [](const std::string&) {}, [](const std::string&) {}, false, false},
        {"made by connecting, the user added a key since", [](const std::string&) {},
         [](const std::string& root) {
             const std::string f = root + "/.claude/settings.local.json";
             Json j = Json::parse(read_text(f));
             j["model"] = "mine";
             write_text(f, j.dump());
         },
         true, true},
        {"the folder was there with another file",
         [](const std::string& root) {
             fs::create_directories(root + "/.claude");
             write_text(root + "/.claude/settings.json", "{}");
         },
         [](const std::string&) {}, false, true},
        {"the file was there, empty",
         [](const std::string& root) {
             fs::create_directories(root + "/.claude");
             write_text(root + "/.claude/settings.local.json", "{}");
         },
         [](const std::string&) {}, true, true},
    };
    for (const auto& c : cases) {
        std::string root = make_git_project();
        c.before(root);
        ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200) << c.name;
        // Connecting twice still knows it made the file.
        ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200) << c.name;
        c.after(root);
        auto d = send_delete(*service_, Json{{"provider", "claude_code"}, {"project_path", root}});
        ASSERT_EQ(d.status, 200) << c.name << ": " << d.body;
        EXPECT_EQ(d.json()["removed"], true) << c.name;
        EXPECT_EQ(fs::exists(root + "/.claude/settings.local.json"), c.file_stays) << c.name;
        EXPECT_EQ(fs::exists(root + "/.claude"), c.folder_stays) << c.name;
        if (c.file_stays) {
            EXPECT_EQ(count_of(read_text(root + "/.claude/settings.local.json"), "vexa-monitor-v1"), 0u) << c.name;
        }
    }
}

TEST_F(AgentActivity, ConnectingOffersTheStatusLineAndNeverReplacesOneTheUserHas) {
    // None anywhere: ours is added, and disconnecting takes it out again.
    std::string root = make_git_project();
    fs::create_directories(root + "/.claude");
    write_text(root + "/.claude/settings.local.json", R"({"model": "x"})");
    Json pv = preview(root).json();
    EXPECT_EQ(pv["status_line"]["state"], "added") << pv.dump();
    Json merged = Json::parse(pv["merged_json_text"].get<std::string>());
    const std::string command = merged["statusLine"]["command"];
    EXPECT_EQ(merged["statusLine"]["type"], "command");
    EXPECT_NE(command.find(" statusline --marker vexa-monitor-v1 --usage-file "), std::string::npos) << command;
    EXPECT_NE(command.find(quote(home_ + "/.claude/vexa-usage.jsonl")), std::string::npos) << command;
    EXPECT_EQ(pv["status_line"]["command"], command);
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200);
    EXPECT_EQ(Json::parse(read_text(root + "/.claude/settings.local.json"))["statusLine"]["command"], command);
    ASSERT_EQ(send_delete(*service_, Json{{"provider", "claude_code"}, {"project_path", root}}).status, 200);
    EXPECT_EQ(Json::parse(read_text(root + "/.claude/settings.local.json")), Json::parse(R"({"model": "x"})"));

    // Asked not to: hooks only.
    Json without = install_body(root);
    without["status_line"] = false;
    Json none = service_->post("/agent-activity/integrations/preview", without).json();
    EXPECT_EQ(none["status_line"]["state"], "not_requested");
    EXPECT_FALSE(Json::parse(none["merged_json_text"].get<std::string>()).contains("statusLine"));

    // One of the user's own, wherever Claude Code would read it, is kept.
    const Json theirs = {{"type", "command"}, {"command", "my-status"}};
    struct Place {
        const char* name;
        std::function<std::string(const std::string& root)> plant;  // answers the file it wrote
    };
    const Place places[] = {
        {"the local settings",
         [&](const std::string& r) {
             fs::create_directories(r + "/.claude");
             write_text(r + "/.claude/settings.local.json", Json{{"statusLine", theirs}}.dump());
             return r + "/.claude/settings.local.json";
         }},
        {"the project's shared settings",
         [&](const std::string& r) {
             fs::create_directories(r + "/.claude");
             write_text(r + "/.claude/settings.json", Json{{"statusLine", theirs}}.dump());
             return r + "/.claude/settings.json";
         }},
        {"the user's settings",
         [&](const std::string&) {
             fs::create_directories(home_ + "/.claude");
             write_text(home_ + "/.claude/settings.json", Json{{"statusLine", theirs}}.dump());
             return home_ + "/.claude/settings.json";
         }},
    };
    for (const auto& p : places) {
        std::string r = make_git_project();
        const std::string where = p.plant(r);
        auto i = service_->post("/agent-activity/integrations", install_body(r));
        ASSERT_EQ(i.status, 200) << p.name << ": " << i.body;
        EXPECT_EQ(i.json()["status_line"]["state"], "kept_yours") << p.name;
        EXPECT_EQ(i.json()["status_line"]["found_in"], fs::canonical(where).string()) << p.name;
        Json local = Json::parse(read_text(r + "/.claude/settings.local.json"));
        const bool in_local = std::string(p.name) == "the local settings";
        EXPECT_EQ(local.contains("statusLine"), in_local) << p.name;
        ASSERT_EQ(send_delete(*service_, Json{{"provider", "claude_code"}, {"project_path", r}}).status, 200);
        if (in_local) {
            EXPECT_EQ(Json::parse(read_text(r + "/.claude/settings.local.json"))["statusLine"], theirs);
        }
        fs::remove(home_ + "/.claude/settings.json");
    }
}

TEST_F(AgentActivity, AStatusLineRedrawRecordsTheWindowsTheAgentUsageAnswerShows) {
    std::string root = make_git_project();
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200);
    const std::string command =
        Json::parse(read_text(root + "/.claude/settings.local.json"))["statusLine"]["command"].get<std::string>();
    const std::string usage_file = home_ + "/.claude/vexa-usage.jsonl";
    EXPECT_EQ(service_->get("/agents/usage").json()["claude_code"]["status"], "unavailable");

    // Before the first answer Claude Code has no windows: a line, no file.
    Json input = {{"session_id", "s"}, {"model", {{"id", "claude-opus-x"}, {"display_name", "Opus X"}}}};
    auto [code0, out0] = run_with_stdin(command, input.dump());
    EXPECT_EQ(code0, 0);
    EXPECT_EQ(out0, "Opus X\n");
    EXPECT_FALSE(fs::exists(usage_file));

    input["rate_limits"] = {{"five_hour", {{"used_percentage", 41.6}, {"resets_at", 1790000000}}},
                            {"seven_day", {{"used_percentage", 18}, {"resets_at", 1790500000}}}};
    auto [code, out] = run_with_stdin(command, input.dump());
    EXPECT_EQ(code, 0);
    EXPECT_EQ(out, "Opus X · 5h 42% · 7d 18%\n");
    Json usage = service_->get("/agents/usage").json()["claude_code"];
    EXPECT_EQ(usage["status"], "ok") << usage.dump();
    EXPECT_EQ(usage["source_class"], "claude_statusline_push");
    EXPECT_EQ(usage["source_file"], usage_file);
    EXPECT_EQ(usage["five_hour"]["used_percent"], 41.6);
    EXPECT_EQ(usage["five_hour"]["resets_at"], 1790000000);
    EXPECT_EQ(usage["five_hour"]["window_minutes"], 300);
    EXPECT_EQ(usage["seven_day"]["used_percent"], 18);
    EXPECT_EQ(usage["seven_day"]["window_minutes"], 10080);

    // The same windows again leave the bytes as they are; new ones are added.
    const std::string first = read_text(usage_file);
    run_with_stdin(command, input.dump());
    EXPECT_EQ(read_text(usage_file), first);
    input["rate_limits"]["five_hour"]["used_percentage"] = 50;
    run_with_stdin(command, input.dump());
    EXPECT_EQ(service_->get("/agents/usage").json()["claude_code"]["five_hour"]["used_percent"], 50);
    EXPECT_EQ(count_of(read_text(usage_file), "\n"), 2u) << "new windows are a line of their own";
    struct stat st {};
    ASSERT_EQ(::stat(usage_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Input that is not JSON, or nothing at all: still a line, still exit 0.
    for (const char* bad : {"", "{not json", "[]"}) {
        auto [c, o] = run_with_stdin(command, bad);
        EXPECT_EQ(c, 0) << bad;
        EXPECT_EQ(o, "Vexa-Monitor\n") << bad;
    }
    EXPECT_EQ(service_->get("/agents/usage").json()["claude_code"]["five_hour"]["used_percent"], 50);
}

TEST_F(AgentActivity, KeepsModelAndEffortOddSessionIdsAndDropsWhatTheAgentDidNotState) {
    std::string root = make_git_project();
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(root)).status, 200);
    const std::string real = fs::canonical(root).string();
    const std::string odd = "my session; it's \"odd\"";
    hook(root, {{"session_id", odd}, {"cwd", real}, {"hook_event_name", "SessionStart"}, {"model", "claude-opus-x"}});
    hook(root, {{"session_id", odd},
                {"cwd", real},
                {"hook_event_name", "Stop"},
                {"model", {{"id", "claude-opus-x"}}},
                {"effort", {{"level", "high"}}}});
    // The agent's note, as the instructions give it, saying n/a where it has nothing.
    const std::string note = session_start_command(root).substr(0, session_start_command(root).find(" event ")) +
                             " note --inbox " + quote(options_.folder->path() + "/agent-inbox") + " --session " +
                             quote(odd) + " --cwd " + quote(real) + " --done " + quote("Login works") +
                             " --left n/a --why " + quote(" Not Applicable ") + " --next " + quote("Ship it") +
                             " --task " + quote("Login");
    auto [ncode, nout] = run_with_stdin(note, "");
    ASSERT_EQ(ncode, 0);

    Json overview = service_->get("/agent-activity/overview").json();
    ASSERT_EQ(overview["items"].size(), 1u) << overview.dump();
    Json item = overview["items"][0];
    EXPECT_EQ(item["session"]["session_id"], odd);
    EXPECT_EQ(item["resume"]["availability"], "unavailable");
    EXPECT_TRUE(item["resume"]["command"].is_null());
    EXPECT_EQ(item["model_observed"], "claude-opus-x");
    EXPECT_EQ(item["effort_observed"], "high");
    EXPECT_EQ(item["model_effort_pair"], "claude-opus-x · high");

    const std::string path = "/agent-activity/sessions/claude_code/" + percent_encode(odd);
    auto details = service_->get(path);
    ASSERT_EQ(details.status, 200) << details.body;
    const std::string md = details.json()["handoff_markdown"];
    EXPECT_NE(md.find("- Effort (hook): high\n"), std::string::npos) << md;
    EXPECT_NE(md.find("- Model + effort pair (hook): claude-opus-x · high\n"), std::string::npos) << md;
    EXPECT_NE(md.find("- Finished (agent says): Login works\n"), std::string::npos) << md;
    EXPECT_NE(md.find("- Next step (agent says): Ship it\n"), std::string::npos) << md;
    EXPECT_EQ(md.find("Still to do"), std::string::npos) << md;
    EXPECT_EQ(md.find("Why it stopped"), std::string::npos) << md;
}

TEST_F(AgentActivity, ABacklogReadsGitOncePerProjectAndSetsAsideBoundedRejects) {
    // A git first on PATH that logs each start and runs the real one.
    const std::string bin = fresh_folder();
    const std::string log = bin + "/calls";
    FILE* which = ::popen("command -v git", "r");
    char buf[512] = {};
    std::string real_git = std::fgets(buf, sizeof buf, which) ? buf : "";
    ::pclose(which);
    while (!real_git.empty() && real_git.back() == '\n') real_git.pop_back();
    ASSERT_FALSE(real_git.empty());
    write_text(bin + "/git", "#!/bin/sh\necho \"$*\" >> " + quote(log) + "\nexec " + quote(real_git) + " \"$@\"\n");
    ::chmod((bin + "/git").c_str(), 0700);

    std::vector<std::string> roots = {make_git_project("one"), make_git_project("two")};
    for (const auto& r : roots) commit(r, "Start");
    ASSERT_EQ(service_->post("/agent-activity/integrations", install_body(roots[0])).status, 200);
    const std::string command = session_start_command(roots[0]);
    const std::string inbox = options_.folder->path() + "/agent-inbox";

    // Written while the service is down; rejected/ already holds an old file and a large one.
    service_.reset();
    constexpr int kEvents = 40;
    for (int i = 0; i < kEvents; ++i) {
        const std::string real = fs::canonical(roots[i % 2]).string();
        auto [code, out] = run_with_stdin(
            command,
            Json{{"session_id", "s-" + std::to_string(i % 4)}, {"cwd", real}, {"hook_event_name", "Stop"}}.dump());
        ASSERT_EQ(code, 0);
    }
    fs::create_directories(inbox + "/rejected");
    write_text(inbox + "/rejected/0000000000001-old.json", "{old");
    const auto eight_days = std::chrono::hours(24 * 8);
    fs::last_write_time(inbox + "/rejected/0000000000001-old.json", fs::file_time_type::clock::now() - eight_days);
    write_text(inbox + "/rejected/0000000000002-large.json", std::string(8u << 20, 'x'));
    write_text(inbox + "/rejected/0000000000003-recent.json", "{recent");
    write_text(inbox + "/0000000000004-garbage.json", "{not json");

    options_.extra_env.push_back("PATH=" + bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    restart();
    Json overview = service_->get("/agent-activity/overview").json();
    EXPECT_EQ(overview["items"].size(), 4u) << overview.dump();
    for (const auto& item : overview["items"]) EXPECT_TRUE(item["git"]["head"].is_string()) << item.dump();

    const std::string calls = read_text(log);
    EXPECT_EQ(count_of(calls, "rev-parse --show-toplevel --verify --quiet HEAD"), 2u) << calls;
    EXPECT_LT(count_of(calls, "\n"), static_cast<std::size_t>(kEvents)) << calls;

    EXPECT_FALSE(fs::exists(inbox + "/rejected/0000000000001-old.json")) << "older than a week";
    EXPECT_FALSE(fs::exists(inbox + "/rejected/0000000000002-large.json")) << "beyond the size bound";
    EXPECT_TRUE(fs::exists(inbox + "/rejected/0000000000003-recent.json"));
    EXPECT_TRUE(fs::exists(inbox + "/rejected/0000000000004-garbage.json"));
}

TEST_F(AgentActivity, PipelineCheckAndSessionOnlyCommand) {
    Json check = service_->post("/agent-activity/test-event", Json::object()).json();
    EXPECT_EQ(check["ok"], true);
    EXPECT_EQ(check["receipt_id"].get<std::string>().rfind("r-", 0), 0u);
    EXPECT_TRUE(check["received_at"].is_string());
    EXPECT_TRUE(service_->get("/agent-activity/overview").json()["items"].empty()) << "a check is not agent activity";

    Json s = service_->post("/agent-activity/integrations/session-only", Json{{"preset", "recommended"}}).json();
    ASSERT_EQ(s["ok"], true) << s.dump();
    const std::string file = s["settings_path"];
    EXPECT_EQ(s["command"], "claude --settings " + quote(file));
    EXPECT_EQ(count_of(read_text(file), "--marker vexa-monitor-v1"), 5u);
}

TEST_F(AgentActivity, AnswersUnavailableOutsideLive) {
    for (const char* mode : {"showcase", "sandbox"}) {
        for (const char* path : {"/agent-activity/integrations", "/agent-activity/overview"}) {
            Json a = service_->get(path, mode).json();
            EXPECT_EQ(a["available"], false) << mode << path;
        }
        Json p = service_->post("/agent-activity/integrations/preview", install_body(make_git_project()), mode).json();
        EXPECT_EQ(p["available"], false);
    }
}

}  // namespace
}  // namespace vexa::test
