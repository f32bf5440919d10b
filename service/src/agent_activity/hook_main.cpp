// vexa-agent-hook: the command a coding agent's hooks run. It reads the
// hook's JSON from stdin, keeps only the event name, session, folder, time,
// model and the agent's process, writes one file into the monitor's inbox
// and exits 0, always, within a second, whether or not the service is up.
// It prints nothing, except at session start for the presets with notes:
// then the agent is told how to leave a short note.
//
// As Claude Code's statusLine command it records the usage windows of the
// status-line input in the usage file and prints a short line; Claude Code
// respawns it at every redraw, so this mode reads stdin, touches one small
// file and exits (status_line.hpp).
//
//   vexa-agent-hook event --marker M --inbox DIR --preset P   < hook JSON
//   vexa-agent-hook statusline --marker M --usage-file FILE   < status JSON
//   vexa-agent-hook note --inbox DIR --session ID [--status S] [--done T]
//       [--left T] [--why T] [--next T] [--task T] [--model T] [--effort T]
//       [--pr T] [--checks T]
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <map>
#include <string>

#include "agent_activity/agent_event.hpp"
#include "agent_activity/agent_process.hpp"
#include "agent_activity/claude_hooks.hpp"
#include "agent_activity/inbox.hpp"
#include "agent_activity/status_line.hpp"
#include "agent_activity/text_rules.hpp"

using namespace vexa::agent_activity;

namespace {

constexpr std::size_t kMaxStdin = 1024 * 1024;
constexpr int kStdinWaitMs = 500;

std::map<std::string, std::string> options(int argc, char** argv) {
    std::map<std::string, std::string> out;
    for (int i = 2; i + 1 < argc; i += 2) {
        std::string key = argv[i];
        if (key.rfind("--", 0) == 0) out[key.substr(2)] = argv[i + 1];
    }
    return out;
}

// The hook's payload, bounded in size and in time; what is read is parsed
// and then dropped (prompts and tool data are never kept).
Json read_payload() {
    std::string text;
    char buf[16384];
    for (;;) {
        pollfd p{0, POLLIN, 0};
        if (::poll(&p, 1, kStdinWaitMs) <= 0) break;
        ssize_t n = ::read(0, buf, sizeof buf);
        if (n <= 0) break;
        if (text.size() < kMaxStdin) text.append(buf, static_cast<std::size_t>(n));
    }
    return Json::parse(text, nullptr, false);
}

std::string current_folder() {
    char buf[PATH_MAX];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string("/");
}

void note_instructions(const std::string& self, const std::string& inbox, const std::string& session, Preset preset) {
    std::string cmd = shell_quote(self) + " note --inbox " + shell_quote(inbox) + " --session " + shell_quote(session);
    std::string text =
        "Vexa-Monitor keeps a private, local record of this session (when it starts, stops and waits for the user). "
        "At important moments - after a commit, when you are blocked or waiting for the user, and when the task is "
        "done - leave one short note by running:\n" +
        cmd +
        " --task '<the task in a few words>' --status working|waiting|blocked|done --done '<what is finished>' "
        "--left '<what is still to do>' --why '<why you stopped>' --next '<the next step>'";
    if (preset == Preset::Detailed) text += " --checks '<tests or reviews you ran, and their result>'";
    text +=
        "\nKeep each field to one sentence, leave out what you don't know, and never put secrets, keys, prompts or "
        "file contents in a note.\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string self_path(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return argv0;
    buf[n] = '\0';
    return buf;
}

void status_line(const std::string& usage_file) {
    Json input = read_payload();
    if (auto line = usage_line_of(input)) (void)record_usage_line(usage_file, *line);
    const std::string text = status_text(input) + "\n";
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int run(int argc, char** argv) {
    if (argc < 2) return 0;
    const std::string command = argv[1];
    auto opt = options(argc, argv);
    if (command == "statusline") {
        status_line(opt["usage-file"]);
        return 0;
    }
    const std::string inbox = opt["inbox"];
    if (inbox.empty() || inbox[0] != '/') return 0;
    AgentProcess agent = find_agent_process();

    if (command == "event") {
        Json payload = read_payload();
        const std::string name =
            payload.is_object() && payload.contains("hook_event_name") && payload["hook_event_name"].is_string()
                ? payload["hook_event_name"].get<std::string>()
                : "";
        const std::string kind = kind_of_hook_event(name);
        if (kind.empty()) return 0;
        AgentEvent e = event_from_hook_payload(payload, kind, now_ms());
        if (e.session_id.empty()) e.session_id = "unknown-session";
        if (e.cwd.empty() || e.cwd[0] != '/') e.cwd = current_folder();
        e.agent_pid = agent.pid;
        e.agent_start = agent.start_ticks;
        (void)write_inbox_file(inbox, event_to_json(e));
        const Preset preset = parse_preset(opt["preset"]).value_or(Preset::Recommended);
        if (kind == "session_start" && preset != Preset::Minimal)
            note_instructions(self_path(argv[0]), inbox, e.session_id, preset);
        return 0;
    }
    if (command == "note") {
        AgentEvent e;
        e.event_id = random_hex(16);
        e.kind = "note";
        e.provider = "claude_code";
        e.session_id = opt["session"].empty() ? "unknown-session" : opt["session"];
        e.cwd = opt["cwd"].empty() ? current_folder() : opt["cwd"];
        e.at_ms = now_ms();
        e.source = "agent";
        e.agent_pid = agent.pid;
        e.agent_start = agent.start_ticks;
        e.note = clean_note(AgentNote{opt["status"], opt["done"], opt["left"], opt["why"], opt["next"], opt["model"],
                                      opt["effort"], opt["pr"], opt["checks"], opt["task"]});
        (void)write_inbox_file(inbox, event_to_json(e));
        return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever happens, the agent is never held up: a second at most.
    ::signal(SIGALRM, [](int) { ::_exit(0); });
    ::alarm(1);
    ::signal(SIGPIPE, SIG_IGN);
    try {
        run(argc, argv);
    } catch (...) {}
    std::fflush(stdout);
    return 0;
}
