// The real app's benchmark: the desktop app people run, over the real backend
// and the real pages, against the bare one-window WebKitGTK program of the
// webview benchmark. It drives the test shell of the same build (the
// production shell's code with an isolated identity of its own and the
// automation channel) from a fresh home each time.
//
// Start-up, in each compositing mode: exec to the main page drawn with its
// first data (the Master PIN gate's prompt, which needs the backend's answer),
// and exec to all six surfaces loaded less the start-up sequence's fixed
// pause before the prewarms. Then, in one session per mode: the PSS of every
// process of the tree with the six surfaces prewarmed, and the CPU of the
// whole tree while idle with the main window shown and with every window
// hidden, with the threads that spent the most.
//
//   app_bench --shell PATH --backend PATH --baseline PATH --out FILE [--runs N] [--idle-seconds S]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench/app_session.hpp"
#include "bench/child.hpp"
#include "bench/proc_tree.hpp"
#include "bench/report.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kPrewarmPauseMs = 500;  // the start-up sequence's fixed pause before the first prewarm
constexpr auto kSettle = 10s;

std::string arg(int argc, char** argv, const char* name, std::string fallback = {}) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

struct Mode {
    std::string key;    // in the JSON
    std::string title;  // in the table
    std::vector<std::string> env;
};

// The launcher log's "[+   123ms] text" lines as text -> milliseconds since set-up.
std::map<std::string, double> log_marks(const std::string& log) {
    std::map<std::string, double> marks;
    const std::regex line(R"(^\[\+ *([0-9]+)ms\] (.*)$)");
    std::smatch m;
    std::size_t start = 0;
    while (start < log.size()) {
        const auto end = log.find('\n', start);
        const std::string text = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (std::regex_match(text, m, line) && !marks.contains(m[2].str())) marks[m[2].str()] = std::stod(m[1].str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return marks;
}

// The log line telling how the shell set its web views' acceleration.
std::string acceleration_line(const std::string& log) {
    std::smatch m;
    if (std::regex_search(log, m, std::regex(R"(Web views: [^\n]*)"))) return m[0].str();
    return "no acceleration line in the launcher log";
}

vexa::Result<json> start_run(const bench::AppLaunch& launch) {
    VEXA_ASSIGN_OR_RETURN(auto session, bench::AppSession::start(launch));
    VEXA_ASSIGN_OR_RETURN(const double first_data, session.main_first_data_ms(60s));
    VEXA_ASSIGN_OR_RETURN(const auto loaded, session.surfaces_loaded_ms(60s));
    double last = 0;
    json surfaces = json::object();
    for (const auto& [label, at] : loaded) {
        last = std::max(last, at);
        surfaces[label] = at - session.exec_ms();
    }
    const auto nav = session.eval("main", "return performance.timeOrigin");
    const auto marks = log_marks(session.launcher_log());
    json out{{"first_data_ms", first_data - session.exec_ms()},
             {"six_loaded_ms", last - session.exec_ms()},
             {"surfaces_loaded_ms", surfaces},
             {"launcher_log_ms", marks}};
    if (nav) out["main_navigation_start_ms"] = std::stod(*nav) - session.exec_ms();
    return out;
}

std::string role_of(pid_t pid, const std::string& name, pid_t shell, const std::vector<pid_t>& backend_tree) {
    if (pid == shell) return "shell";
    if (std::find(backend_tree.begin(), backend_tree.end(), pid) != backend_tree.end()) return "backend";
    if (name == "WebKitWebProces") return "web";
    if (name == "WebKitNetworkPr") return "network";
    return name;
}

struct Roles {
    pid_t shell = 0;
    std::vector<pid_t> backend_tree;
    std::string of(pid_t pid, const std::string& name) const { return role_of(pid, name, shell, backend_tree); }
};

Roles roles_of(const bench::AppSession& session) {
    Roles roles;
    roles.shell = session.pid();
    if (auto backend = session.backend_pid()) roles.backend_tree = bench::process_tree(*backend);
    return roles;
}

// PSS per role (KiB) and the whole tree's.
json memory_of(const bench::AppSession& session, const Roles& roles) {
    json per_role = json::object();
    std::uint64_t total = 0;
    for (const auto& p : bench::process_tree_info(session.pid())) {
        const std::string role = roles.of(p.pid, p.name);
        per_role[role] = per_role.value(role, 0.0) + static_cast<double>(p.pss_kib) / 1024;
        total += p.pss_kib;
    }
    return json{{"total_mib", static_cast<double>(total) / 1024}, {"per_process_mib", per_role}};
}

// Every thread of the tree: (role, pid, tid, name) -> ticks.
using ThreadKey = std::tuple<std::string, pid_t, pid_t, std::string>;
std::map<ThreadKey, std::uint64_t> thread_snapshot(const bench::AppSession& session, const Roles& roles) {
    std::map<ThreadKey, std::uint64_t> out;
    for (pid_t pid : session.process_tree()) {
        const auto info = bench::process_info(pid);
        const std::string role = roles.of(pid, info ? info->name : "?");
        for (const auto& t : bench::thread_ticks(pid)) out[{role, pid, t.tid, t.name}] = t.ticks;
    }
    return out;
}

// CPU of the whole tree over `seconds`, in % of one core: total, per role and
// the ten threads that spent the most.
json idle_cpu(const bench::AppSession& session, const Roles& roles, int seconds) {
    const auto before = thread_snapshot(session, roles);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const auto after = thread_snapshot(session, roles);
    const double per_tick = 100.0 / static_cast<double>(bench::ticks_per_second()) / seconds;
    double total = 0;
    json per_role = json::object();
    std::vector<std::pair<double, std::string>> threads;
    for (const auto& [key, ticks] : after) {
        const auto was = before.find(key);
        const std::uint64_t spent = ticks - (was == before.end() ? 0 : std::min(ticks, was->second));
        if (spent == 0) continue;
        const double percent = static_cast<double>(spent) * per_tick;
        const auto& [role, pid, tid, name] = key;
        total += percent;
        per_role[role] = per_role.value(role, 0.0) + percent;
        threads.emplace_back(percent, role + "/" + name + " (tid " + std::to_string(tid) + ")");
    }
    std::sort(threads.rbegin(), threads.rend());
    json top = json::array();
    for (std::size_t i = 0; i < threads.size() && i < 10; ++i)
        top.push_back(json{{"thread", threads[i].second}, {"percent", threads[i].first}});
    return json{{"total_percent", total}, {"per_process_percent", per_role}, {"top_threads", top}};
}

vexa::Result<json> idle_session(const bench::AppLaunch& launch, int seconds) {
    VEXA_ASSIGN_OR_RETURN(auto session, bench::AppSession::start(launch));
    VEXA_TRY(session.main_first_data_ms(60s));
    VEXA_TRY(session.surfaces_loaded_ms(60s));
    std::this_thread::sleep_for(kSettle);
    const Roles roles = roles_of(session);
    json out{{"acceleration", acceleration_line(session.launcher_log())}, {"memory", memory_of(session, roles)}};
    out["cpu_main_shown"] = idle_cpu(session, roles, seconds);
    if (!session.hide_main_window()) return vexa::fail(vexa::ErrorKind::Other, "the main window could not be hidden");
    std::this_thread::sleep_for(3s);
    out["cpu_all_hidden"] = idle_cpu(session, roles, seconds);
    return out;
}

double median_of(const std::vector<json>& runs, const char* key) {
    std::vector<double> values;
    for (const auto& r : runs) values.push_back(r.at(key).get<double>());
    return bench::median(values);
}

std::string top_threads_text(const json& cpu) {
    std::string text;
    for (std::size_t i = 0; i < cpu["top_threads"].size() && i < 5; ++i) {
        char share[32];
        std::snprintf(share, sizeof share, "%.2f%%", cpu["top_threads"][i]["percent"].get<double>());
        text += (i ? ", " : "") + cpu["top_threads"][i]["thread"].get<std::string>() + " " + share;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string shell = arg(argc, argv, "--shell");
    const std::string backend = arg(argc, argv, "--backend");
    const std::string baseline = arg(argc, argv, "--baseline");
    const std::string out = arg(argc, argv, "--out");
    const int runs = std::atoi(arg(argc, argv, "--runs", "3").c_str());
    const int idle_seconds = std::atoi(arg(argc, argv, "--idle-seconds", "20").c_str());
    if (shell.empty() || backend.empty() || baseline.empty() || out.empty() || runs < 1 || idle_seconds < 1) {
        std::fprintf(
            stderr,
            "usage: app_bench --shell PATH --backend PATH --baseline PATH --out FILE [--runs N] [--idle-seconds S]\n");
        return 2;
    }
    const std::vector<Mode> modes = {
        {"shell_choice", "compositing as the shell chooses", {}},
        {"compositing_asked",
         "compositing asked for (WEBKIT_DISABLE_COMPOSITING_MODE=0)",
         {"WEBKIT_DISABLE_COMPOSITING_MODE=0"}},
    };

    // Start-up: each run one baseline and one app start per mode, after one
    // discarded warm-up round (caches and fonts).
    std::vector<json> base_runs;
    std::map<std::string, std::vector<json>> app_runs;
    for (int i = 0; i <= runs; ++i) {
        auto b = bench::run_for_json(baseline, {}, {"WEBKIT_DISABLE_COMPOSITING_MODE=1"}, 180s);
        if (!b) {
            std::fprintf(stderr, "app bench: %s\n", b.error().message.c_str());
            return 1;
        }
        if (i > 0) base_runs.push_back(std::move(*b));
        for (const auto& mode : modes) {
            auto a = start_run(bench::AppLaunch{shell, backend, mode.env});
            if (!a) {
                std::fprintf(stderr, "app bench (%s): %s\n", mode.key.c_str(), a.error().message.c_str());
                return 1;
            }
            if (i > 0) app_runs[mode.key].push_back(std::move(*a));
        }
    }
    std::map<std::string, json> idle;
    for (const auto& mode : modes) {
        auto s = idle_session(bench::AppLaunch{shell, backend, mode.env}, idle_seconds);
        if (!s) {
            std::fprintf(stderr, "app bench (%s): %s\n", mode.key.c_str(), s.error().message.c_str());
            return 1;
        }
        idle[mode.key] = std::move(*s);
    }

    const double base = median_of(base_runs, "first_loaded_ms");
    bench::Report report(
        "the real app (vexa-desktop, six surfaces, real pages and backend) against a bare one-window WebKitGTK "
        "program");
    report.add(bench::figure("baseline: exec to page loaded", base, "ms"));
    for (const auto& mode : modes) {
        const auto& r = app_runs[mode.key];
        const auto& s = idle[mode.key];
        const double first = median_of(r, "first_data_ms");
        const double six = median_of(r, "six_loaded_ms");
        const std::string m = " [" + mode.key + "]";
        report.add(bench::figure("exec to main page drawn with first data" + m, first, "ms"));
        report.add(bench::at_most("  / baseline" + m, first / base, "x", 1.3));
        report.add(bench::figure("exec to six surfaces loaded" + m, six, "ms"));
        report.add(bench::at_most("  less the 500 ms pause, / baseline" + m, (six - kPrewarmPauseMs) / base, "x", 1.5));
        report.add(
            bench::at_most("PSS, whole tree, six surfaces" + m, s["memory"]["total_mib"].get<double>(), "MiB", 250));
        for (const auto& [role, mib] : s["memory"]["per_process_mib"].items())
            report.add(bench::figure("  PSS " + role + m, mib.get<double>(), "MiB"));
        report.add(
            bench::at_most("idle CPU, main shown" + m, s["cpu_main_shown"]["total_percent"].get<double>(), "%", 2));
        for (const auto& [role, percent] : s["cpu_main_shown"]["per_process_percent"].items())
            report.add(bench::figure("  CPU " + role + m, percent.get<double>(), "%"));
        report.add(
            bench::at_most("idle CPU, all hidden" + m, s["cpu_all_hidden"]["total_percent"].get<double>(), "%", 1));
        for (const auto& [role, percent] : s["cpu_all_hidden"]["per_process_percent"].items())
            report.add(bench::figure("  CPU " + role + m, percent.get<double>(), "%"));
        report.note(mode.key + ": " + mode.title + "; " + s["acceleration"].get<std::string>());
        report.note(mode.key + ", busiest threads, main shown: " + top_threads_text(s["cpu_main_shown"]));
        report.note(mode.key + ", busiest threads, all hidden: " + top_threads_text(s["cpu_all_hidden"]));
    }
    report.note("start-up: medians of " + std::to_string(runs) +
                " runs after one warm-up, each from a fresh home (first-run Master PIN gate); the baseline is the "
                "webview benchmark's bare program (compositing off)");
    report.note("idle: " + std::to_string(idle_seconds) + " s per figure after a " +
                std::to_string(static_cast<int>(kSettle.count())) +
                " s settle, % of one core summed over every thread of the tree; hidden = main window closed to the "
                "background with background monitoring on, the five other surfaces prewarmed hidden");
    report.note(
        "PSS divides shared pages among every process that maps them, so other WebKit programs running at "
        "the same time lower the PSS figures");
    report.extra()["baseline_runs"] = base_runs;
    report.extra()["app_runs"] = app_runs;
    report.extra()["idle"] = idle;
    report.print();
    if (!report.write(out)) {
        std::fprintf(stderr, "app bench: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
