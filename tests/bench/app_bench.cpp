// The real app's benchmark: the desktop app people run, over the real backend
// and the real pages, against the bare one-window WebKitGTK program of the
// webview benchmark. It drives the test shell of the same build (the
// production shell's code with an isolated identity of its own and the
// automation channel) from a fresh home each time.
//
// Start-up, in each compositing mode: exec to the main page drawn with its
// first data (the Master PIN gate's prompt, which needs the backend's answer),
// as measured and less the fixed pause between health polls, and exec to all
// six surfaces loaded less the start-up sequence's fixed pause before the
// prewarms. Then the main window as people leave it (app_views.hpp): the
// first-run PIN screen, a PIN created through it, each view in each app mode
// idle, every window hidden; once as the shell chooses its compositing, once
// with the desktop's animations off and once with compositing asked for
// (the last two on the Dashboard only). Beside them the bare program drawing
// only the main window's ambient field the same way: the engine's floor.
//
//   app_bench --shell PATH --backend PATH --baseline PATH --out FILE [--runs N] [--idle-seconds S]
//             [--settle-seconds S] [--modes live,showcase,sandbox] [--views dashboard,...]
//   app_bench --shell PATH --backend PATH --baseline PATH --out FILE --soak-minutes M
//   app_bench --shell PATH --backend PATH --baseline PATH --out FILE --startup-only [--runs N]
//             [--against-shell PATH --against-backend PATH]
//   app_bench --shell PATH --backend PATH --baseline PATH --out FILE --reduced-motion-only [--runs N]
//             [--idle-seconds S] [--settle-seconds S] [--against-shell PATH --against-backend PATH]
// (--startup-only: the start-up rounds alone, as the shell chooses its
// compositing, with where the time went; --reduced-motion-only: the
// reduced-motion walk alone (PIN screen, Dashboard live, all hidden), the
// same walk as the full run's reduced-motion row; with a second build given,
// each round runs both, in alternating order.)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/app_idle.hpp"
#include "bench/app_session.hpp"
#include "bench/app_views.hpp"
#include "bench/child.hpp"
#include "bench/machine_speed.hpp"
#include "bench/machine_state.hpp"
#include "bench/proc_tree.hpp"
#include "bench/report.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr double kPrewarmPauseMs = 500;     // the start-up sequence's fixed pause before the first prewarm
constexpr double kHealthPollPauseMs = 100;  // the fixed pause between the start-up's health polls
constexpr int kSoakSampleSeconds = 30;

std::vector<std::string> list_arg(int argc, char** argv, const char* name, const std::vector<std::string>& fallback) {
    std::string text;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) text = argv[i + 1];
    if (text.empty()) return fallback;
    std::vector<std::string> out;
    for (std::size_t start = 0; start <= text.size();) {
        const auto end = std::min(text.find(',', start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The last value given for `name`, so arguments added at the end override.
std::string arg(int argc, char** argv, const char* name, std::string fallback = {}) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) fallback = argv[i + 1];
    return fallback;
}

bool has_flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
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

// The main page's own marks, in epoch milliseconds: its navigation, the
// document's arrival, the end of its scripts (DOMContentLoaded waits for the
// module scripts to run), its first request to the backend and that
// request's answer, and its first contentful paint.
constexpr const char* kPageMarksScript = R"JS(
const nav = performance.getEntriesByType("navigation")[0];
const at = (ms) => performance.timeOrigin + ms;
const paint = performance.getEntriesByType("paint").find((p) => p.name === "first-contentful-paint");
const backend = performance.getEntriesByType("resource").filter((r) => r.name.startsWith("http://127.0.0.1:"));
const first = backend.length ? backend.reduce((a, b) => (a.startTime <= b.startTime ? a : b)) : null;
return {
  navigation: performance.timeOrigin,
  document: nav ? at(nav.responseEnd) : null,
  scripts_run: nav && nav.domContentLoadedEventStart > 0 ? at(nav.domContentLoadedEventStart) : null,
  first_backend_request: first ? at(first.startTime) : null,
  first_backend_answer: first ? at(first.responseEnd) : null,
  first_contentful_paint: paint ? at(paint.startTime) : null,
};
)JS";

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
             {"launcher_log_ms", marks},
             {"exec_epoch_ms", session.exec_ms()}};
    if (nav) out["main_navigation_start_ms"] = std::stod(*nav) - session.exec_ms();
    if (auto page = session.eval("main", kPageMarksScript)) {
        const json parsed = json::parse(*page, nullptr, false);
        json page_ms = json::object();
        if (parsed.is_object())
            for (const auto& [key, value] : parsed.items())
                if (value.is_number()) page_ms[key] = value.get<double>() - session.exec_ms();
        out["main_page_ms"] = page_ms;
    }
    return out;
}

double median_of(const std::vector<json>& runs, const char* key) {
    std::vector<double> values;
    for (const auto& r : runs) values.push_back(r.at(key).get<double>());
    return bench::median(values);
}

std::optional<double> mark_starting(const json& marks, std::string_view prefix) {
    for (const auto& [text, at] : marks.items())
        if (text.starts_with(prefix)) return at.get<double>();
    return std::nullopt;
}

// Where one start-up's time went: the shell's own steps as its launcher log
// counts them (from its set-up hook), the main page's from exec.
json startup_spans(const json& run) {
    json spans = json::object();
    const json& marks = run.at("launcher_log_ms");
    if (const auto at = mark_starting(marks, "Backend spawned")) spans["backend_spawned"] = *at;
    if (const auto at = mark_starting(marks, "Backend reported healthy")) spans["backend_healthy"] = *at;
    if (const auto at = mark_starting(marks, "Main window created.")) spans["main_window_created"] = *at;
    if (const auto page = run.find("main_page_ms"); page != run.end())
        for (const auto& [key, at] : page->items()) spans[key] = at;
    return spans;
}

// The start whose first data came at the median (the lower middle of an even
// count): its marks are one start's, so the spans between them add up, which
// medians taken mark by mark across starts do not.
const json& median_start(const std::vector<json>& runs) {
    std::vector<const json*> sorted;
    for (const auto& r : runs) sorted.push_back(&r);
    std::sort(sorted.begin(), sorted.end(), [](const json* a, const json* b) {
        return a->at("first_data_ms").get<double>() < b->at("first_data_ms").get<double>();
    });
    return *sorted[(sorted.size() - 1) / 2];
}

// Where the median start's time went, in the order a start goes through it.
void add_startup_breakdown(bench::Report& report, const std::vector<json>& runs, const std::string& suffix) {
    const std::vector<std::pair<const char*, const char*>> order = {
        {"backend_spawned", "  set-up hook to backend spawned"},
        {"backend_healthy", "  set-up hook to backend reported healthy"},
        {"main_window_created", "  set-up hook to main window created"},
        {"navigation", "  exec to main page navigation"},
        {"document", "  exec to main document fetched"},
        {"scripts_run", "  exec to main scripts run (DOMContentLoaded)"},
        {"first_backend_request", "  exec to the page's first backend request"},
        {"first_backend_answer", "  exec to its answer"},
        {"first_contentful_paint", "  exec to main first contentful paint"},
    };
    const json spans = startup_spans(median_start(runs));
    for (const auto& [key, name] : order)
        if (spans.contains(key)) report.add(bench::figure(name + suffix, spans.at(key).get<double>(), "ms"));
}

using Launches = std::vector<std::pair<std::string, bench::AppLaunch>>;
enum class LaunchOrder { AsListed, TurnedEachRound };

struct StartupRounds {
    std::vector<json> baseline;                    // the bare program's starts
    std::map<std::string, std::vector<json>> app;  // each launch's starts, by its key
    bench::Settling settling;                      // the machine before the first round
};

constexpr auto kSettleLimit = std::chrono::seconds(30);

// Start-up rounds: each one start of the bare program, then one of each
// launch, after one discarded warm-up round (caches and fonts), on a machine
// settled first. Each app start keeps what the machine's disks wrote during
// it. Says what failed and answers nothing when a start fails.
std::optional<StartupRounds> startup_rounds(const Launches& launches, const std::string& baseline, int runs,
                                            LaunchOrder order) {
    StartupRounds rounds;
    rounds.settling = bench::settle_machine(kSettleLimit);
    std::fprintf(stderr, "app bench: %s\n", bench::settling_text(rounds.settling).c_str());
    for (int i = 0; i <= runs; ++i) {
        auto b = bench::run_for_json(baseline, {}, {"WEBKIT_DISABLE_COMPOSITING_MODE=1"}, 180s);
        if (!b) {
            std::fprintf(stderr, "app bench: %s\n", b.error().message.c_str());
            return std::nullopt;
        }
        if (i > 0) rounds.baseline.push_back(std::move(*b));
        const std::size_t turn = order == LaunchOrder::TurnedEachRound ? static_cast<std::size_t>(i) : 0;
        for (std::size_t k = 0; k < launches.size(); ++k) {
            const auto& [key, launch] = launches[(k + turn) % launches.size()];
            const auto before = bench::sample_machine();
            auto a = start_run(launch);
            if (!a) {
                std::fprintf(stderr, "app bench (%s): %s\n", key.c_str(), a.error().message.c_str());
                return std::nullopt;
            }
            if (const auto after = bench::sample_machine(); before && after)
                (*a)["machine"] = bench::machine_json(bench::machine_between(*before, *after));
            if (i > 0) rounds.app[key].push_back(std::move(*a));
        }
    }
    return rounds;
}

// Every start of one launch, in round order: its time to first data and what
// the machine's disks wrote meanwhile, so a start disturbed from outside shows.
std::string startup_rounds_text(const std::vector<json>& runs, const std::string& key) {
    std::string times, written;
    for (const auto& r : runs) {
        times += (times.empty() ? "" : ", ") + bench::number_text(r.at("first_data_ms").get<double>());
        if (const auto m = r.find("machine"); m != r.end())
            written += (written.empty() ? "" : ", ") + bench::number_text(m->at("written_mib").get<double>());
    }
    return "start-up rounds [" + key + "]: exec to main page drawn with first data " + times + " ms" +
           (written.empty() ? "" : "; the machine's disks wrote " + written + " MiB meanwhile");
}

// The notes and kept figures every start-up report carries.
void add_startup_notes(bench::Report& report, const StartupRounds& rounds, const Launches& launches) {
    for (const auto& [key, launch] : launches) report.note(startup_rounds_text(rounds.app.at(key), key));
    std::string base_times;
    for (const auto& b : rounds.baseline)
        base_times += (base_times.empty() ? "" : ", ") + bench::number_text(b.at("first_loaded_ms").get<double>());
    report.note("start-up rounds [baseline]: exec to page loaded " + base_times + " ms");
    report.note(bench::settling_text(rounds.settling));
    report.note("start-up spans: the median start's own");
    report.extra()["startup_settling"] = {{"sync_seconds", rounds.settling.sync_seconds},
                                          {"waited_seconds", rounds.settling.waited_seconds},
                                          {"quiet", rounds.settling.quiet},
                                          {"last_second", bench::machine_json(rounds.settling.last)}};
    report.extra()["baseline_runs"] = rounds.baseline;
    report.extra()["app_runs"] = rounds.app;
}

// The bare program drawing the field: its whole tree's CPU over the same window.
vexa::Result<json> field_floor(const std::string& baseline, const std::string& pace, const std::string& size,
                               const char* compositing, bench::DesktopMotion motion, int settle, int idle) {
    std::vector<std::string> args = {
        "--field",           pace, "--size", size, "--settle-seconds", std::to_string(settle), "--idle-seconds",
        std::to_string(idle)};
    if (motion == bench::DesktopMotion::Reduced) args.push_back("--reduced-motion");
    return bench::run_for_json(baseline, args, {std::string("WEBKIT_DISABLE_COMPOSITING_MODE=") + compositing},
                               std::chrono::seconds(120 + settle + idle));
}

// The fixed workload's CPU time around the view rows (least, median, most)
// and around each floor: a row or floor read while the machine ran slow
// shows against the others.
std::string fixed_work_text(const std::vector<std::pair<std::string, json>>& walks, const json& floor_runs) {
    std::vector<double> rows;
    for (const auto& [key, walk] : walks)
        for (const auto& row : walk["rows"])
            if (row.contains("fixed_work_ms")) rows.push_back(row["fixed_work_ms"].get<double>());
    std::string text = "fixed workload, CPU ms around each idle window (the same work; higher = a slower machine):";
    if (!rows.empty()) {
        std::sort(rows.begin(), rows.end());
        text += " view rows " + bench::number_text(rows.front()) + " / " + bench::number_text(rows[rows.size() / 2]) +
                " / " + bench::number_text(rows.back()) + " (least / median / most)";
    }
    for (const auto& [key, run] : floor_runs.items())
        if (run.contains("fixed_work_ms"))
            text += "; floor " + key + " " + bench::number_text(run["fixed_work_ms"].get<double>());
    return text;
}

const json* row_of(const json& walk, const std::string& view, const std::string& mode) {
    for (const auto& row : walk["rows"])
        if (row["view"] == view && row["mode"] == mode) return &row;
    return nullptr;
}

double cpu_of(const json& row) { return row["cpu"]["total_percent"].get<double>(); }

int soak(const std::string& shell, const std::string& backend, const std::string& out, double minutes) {
    std::fprintf(stderr, "app bench: the Dashboard idle for %.1f minutes\n", minutes);
    auto soaked = bench::soak_dashboard(bench::AppLaunch{shell, backend, {}}, minutes, kSoakSampleSeconds);
    if (!soaked) {
        std::fprintf(stderr, "app bench (soak): %s\n", soaked.error().message.c_str());
        return 1;
    }
    const json& s = *soaked;
    const double first = s["first_median_mib"].get<double>();
    const double last = s["last_median_mib"].get<double>();
    bench::Report report("the main window left on the Dashboard (live mode, unlocked), PSS of the whole tree");
    const std::string window = " (" + bench::number_text(s["window_minutes"].get<double>()) + " min)";
    report.add(bench::figure("PSS, whole tree, first minutes median" + window, first, "MiB"));
    report.add(bench::at_most("PSS, whole tree, last minutes median" + window, last, "MiB", 300));
    report.add(bench::at_most("  growth, last / first", (last / first - 1) * 100, "%", 5));
    report.add(bench::figure("  PSS web, first minutes median", s["web_first_median_mib"].get<double>(), "MiB"));
    report.add(bench::figure("  PSS web, last minutes median", s["web_last_median_mib"].get<double>(), "MiB"));
    report.note("main page first / last: " + s["census_first"].dump() + " / " + s["census_last"].dump());
    report.note("soak: " + bench::number_text(minutes) + " min, one PSS reading every " +
                std::to_string(kSoakSampleSeconds) + " s (VEXA_BENCH_SOAK_MINUTES sets the length)");
    report.extra()["soak"] = s;
    report.print();
    return report.write(out) ? 0 : 1;
}

// The start-up rounds alone: one bare program and one start of each build
// per round, the builds' order alternating, after one discarded warm-up round.
int startup_only(const Launches& builds, const std::string& baseline, const std::string& out, int runs) {
    auto rounds = startup_rounds(builds, baseline, runs, LaunchOrder::TurnedEachRound);
    if (!rounds) return 1;
    const auto& base_runs = rounds->baseline;
    auto& app_runs = rounds->app;
    const double base = median_of(base_runs, "first_loaded_ms");
    bench::Report report("start-up of the real app against a bare one-window WebKitGTK program");
    report.add(bench::figure("baseline: exec to page loaded", base, "ms"));
    for (const auto& [key, launch] : builds) {
        const auto& r = app_runs[key];
        const double first = median_of(r, "first_data_ms");
        const std::string m = " [" + key + "]";
        report.add(bench::figure("exec to main page drawn with first data" + m, first, "ms"));
        report.add(bench::figure("  / baseline" + m, first / base, "x"));
        report.add(bench::at_most("  less the 100 ms health-poll pause, / baseline" + m,
                                  (first - kHealthPollPauseMs) / base, "x", 1.3));
        add_startup_breakdown(report, r, m);
    }
    report.note("start-up: medians of " + std::to_string(runs) +
                " rounds after one warm-up, each start from a fresh home (first-run Master PIN gate), the builds "
                "started in alternating order; the baseline is the webview benchmark's bare program (compositing off)");
    add_startup_notes(report, *rounds, builds);
    report.print();
    if (!report.write(out)) {
        std::fprintf(stderr, "app bench: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

// The reduced-motion walk alone, once per build per round, the builds' order
// alternating; each figure the median over the rounds.
int reduced_motion_only(const Launches& builds, const std::string& out, int runs, int settle_seconds,
                        int idle_seconds) {
    const bench::ViewWalk dashboard{{"live"}, {"dashboard"}, settle_seconds, idle_seconds};
    std::map<std::string, std::vector<json>> walks;
    for (int i = 0; i < runs; ++i)
        for (std::size_t k = 0; k < builds.size(); ++k) {
            const auto& [key, launch] = builds[(k + static_cast<std::size_t>(i)) % builds.size()];
            auto done = bench::walk_views(launch, dashboard);
            if (!done) {
                std::fprintf(stderr, "app bench (%s): %s\n", key.c_str(), done.error().message.c_str());
                return 1;
            }
            if (const json* row = row_of(*done, "dashboard", "live"))
                std::fprintf(stderr, "app bench: round %d [%s] Dashboard reduced motion %.2f%%\n", i + 1, key.c_str(),
                             cpu_of(*row));
            walks[key].push_back(std::move(*done));
        }
    bench::Report report("the main window on the Dashboard (live mode, unlocked) with the desktop's animations off");
    std::vector<std::pair<std::string, json>> table;
    for (const auto& [key, launch] : builds) {
        const std::string m = " [" + key + "]";
        std::vector<double> total;
        std::map<std::string, std::vector<double>> per_role;
        std::vector<double> pin;
        std::vector<double> hidden;
        for (const auto& walk : walks[key]) {
            table.emplace_back(key, walk);
            pin.push_back(cpu_of(walk["rows"][0]));
            hidden.push_back(walk["all_hidden"]["total_percent"].get<double>());
            const json* row = row_of(walk, "dashboard", "live");
            if (!row) continue;
            total.push_back(cpu_of(*row));
            for (const auto& [role, percent] : row->at("cpu").at("per_process_percent").items())
                per_role[role].push_back(percent.get<double>());
        }
        if (total.empty()) continue;
        report.add(bench::at_most("idle CPU, Dashboard (live) [reduced_motion]" + m, bench::median(total), "%", 2));
        for (const auto& [role, values] : per_role)
            report.add(bench::figure("  " + role + m, bench::median(values), "%"));
        report.add(bench::figure("idle CPU, PIN screen" + m, bench::median(pin), "%"));
        report.add(bench::figure("idle CPU, all hidden" + m, bench::median(hidden), "%"));
    }
    report.note("medians of " + std::to_string(runs) + " rounds, each build started from a fresh home once a round, " +
                "in alternating order; idle: " + std::to_string(idle_seconds) + " s after a " +
                std::to_string(settle_seconds) + " s settle, % of one core summed over every thread of the tree");
    report.extra()["walks"] = walks;
    bench::print_view_table(table);
    report.print();
    if (!report.write(out)) {
        std::fprintf(stderr, "app bench: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string shell = arg(argc, argv, "--shell");
    const std::string backend = arg(argc, argv, "--backend");
    const std::string baseline = arg(argc, argv, "--baseline");
    const std::string out = arg(argc, argv, "--out");
    const int runs = std::atoi(arg(argc, argv, "--runs", "3").c_str());
    const int idle_seconds = std::atoi(arg(argc, argv, "--idle-seconds", "20").c_str());
    const int settle_seconds = std::atoi(arg(argc, argv, "--settle-seconds", "5").c_str());
    const double soak_minutes = std::atof(arg(argc, argv, "--soak-minutes", "0").c_str());
    const auto modes_asked = list_arg(argc, argv, "--modes", bench::kAppModes);
    const auto views_asked = list_arg(argc, argv, "--views", bench::kMainViews);
    if (shell.empty() || backend.empty() || baseline.empty() || out.empty() || runs < 1 || idle_seconds < 1 ||
        settle_seconds < 0 || soak_minutes < 0) {
        std::fprintf(stderr,
                     "usage: app_bench --shell PATH --backend PATH --baseline PATH --out FILE [--runs N] "
                     "[--idle-seconds S] [--settle-seconds S] [--modes a,b] [--views a,b] | --soak-minutes M | "
                     "--startup-only | --reduced-motion-only [--against-shell PATH --against-backend PATH]\n");
        return 2;
    }
    if (soak_minutes > 0) return soak(shell, backend, out, soak_minutes);
    const bool reduced_only = has_flag(argc, argv, "--reduced-motion-only");
    if (reduced_only || has_flag(argc, argv, "--startup-only")) {
        const auto motion = reduced_only ? bench::DesktopMotion::Reduced : bench::DesktopMotion::Allowed;
        Launches builds = {{"this build", {shell, backend, {}, motion}}};
        const std::string against_shell = arg(argc, argv, "--against-shell");
        if (!against_shell.empty())
            builds.push_back({"against", {against_shell, arg(argc, argv, "--against-backend", backend), {}, motion}});
        if (reduced_only) return reduced_motion_only(builds, out, runs, settle_seconds, idle_seconds);
        return startup_only(builds, baseline, out, runs);
    }
    const std::vector<Mode> modes = {
        {"shell_choice", "compositing as the shell chooses", {}},
        {"compositing_asked",
         "compositing asked for (WEBKIT_DISABLE_COMPOSITING_MODE=0)",
         {"WEBKIT_DISABLE_COMPOSITING_MODE=0"}},
    };

    // Start-up: each run one baseline and one app start per mode, in the
    // modes' order.
    Launches mode_launches;
    for (const auto& mode : modes) mode_launches.push_back({mode.key, bench::AppLaunch{shell, backend, mode.env}});
    auto rounds = startup_rounds(mode_launches, baseline, runs, LaunchOrder::AsListed);
    if (!rounds) return 1;
    const auto& base_runs = rounds->baseline;
    auto& app_runs = rounds->app;

    // The main window idle: every view in every mode as the shell chooses;
    // the Dashboard with reduced motion and with compositing asked for.
    struct Walk {
        std::string key;
        bench::AppLaunch launch;
        bench::ViewWalk walk;
    };
    const bench::ViewWalk dashboard{{"live"}, {"dashboard"}, settle_seconds, idle_seconds};
    const std::vector<Walk> walk_plan = {
        {"shell_choice", {shell, backend, {}}, {modes_asked, views_asked, settle_seconds, idle_seconds}},
        {"reduced_motion", {shell, backend, {}, bench::DesktopMotion::Reduced}, dashboard},
        {"compositing_asked", {shell, backend, modes[1].env}, dashboard},
    };
    std::vector<std::pair<std::string, json>> walks;
    for (const auto& w : walk_plan) {
        auto done = bench::walk_views(w.launch, w.walk);
        if (!done) {
            std::fprintf(stderr, "app bench (%s): %s\n", w.key.c_str(), done.error().message.c_str());
            return 1;
        }
        walks.emplace_back(w.key, std::move(*done));
    }
    const json& shown = walks[0].second;
    const json& reduced = walks[1].second;
    const json& composited = walks[2].second;

    // The engine's floor: the bare program drawing only the field, the same
    // way the main window does on each path, at the main window's size.
    const std::string size = shown.value("main_size", std::string("1600x980"));
    struct Floor {
        std::string key;
        std::string pace;
        const char* compositing;
        bench::DesktopMotion motion;
    };
    const std::vector<Floor> floor_plan = {
        {"cpu_paced", "cpu", "1", bench::DesktopMotion::Allowed},
        {"every_frame", "full", "1", bench::DesktopMotion::Allowed},
        {"reduced_motion", "cpu", "1", bench::DesktopMotion::Reduced},
        {"composited_every_frame", "full", "0", bench::DesktopMotion::Allowed},
    };
    std::map<std::string, double> floors;
    json floor_runs = json::object();
    for (const auto& f : floor_plan) {
        const double work_before = bench::fixed_work_ms();
        auto r = field_floor(baseline, f.pace, size, f.compositing, f.motion, settle_seconds + 5, idle_seconds);
        if (!r) {
            std::fprintf(stderr, "app bench (field floor %s): %s\n", f.key.c_str(), r.error().message.c_str());
            return 1;
        }
        floors[f.key] = r->at("cpu_percent").get<double>();
        (*r)["fixed_work_ms"] = (work_before + bench::fixed_work_ms()) / 2;
        floor_runs[f.key] = std::move(*r);
    }

    const double base = median_of(base_runs, "first_loaded_ms");
    bench::Report report(
        "the real app (vexa-desktop, six surfaces, real pages and backend) against a bare one-window WebKitGTK "
        "program");
    report.add(bench::figure("baseline: exec to page loaded", base, "ms"));
    for (const auto& mode : modes) {
        const auto& r = app_runs[mode.key];
        const double first = median_of(r, "first_data_ms");
        const double six = median_of(r, "six_loaded_ms");
        const std::string m = " [" + mode.key + "]";
        report.add(bench::figure("exec to main page drawn with first data" + m, first, "ms"));
        report.add(bench::figure("  / baseline" + m, first / base, "x"));
        report.add(bench::at_most("  less the 100 ms health-poll pause, / baseline" + m,
                                  (first - kHealthPollPauseMs) / base, "x", 1.3));
        if (mode.key == "shell_choice") add_startup_breakdown(report, r, m);
        report.add(bench::figure("exec to six surfaces loaded" + m, six, "ms"));
        report.add(bench::at_most("  less the 500 ms pause, / baseline" + m, (six - kPrewarmPauseMs) / base, "x", 1.5));
    }
    for (const auto& [key, walk] : walks) {
        const std::string m = " [" + key + "]";
        const json& pin = walk["rows"][0];
        report.add(bench::at_most("PSS, whole tree, PIN screen, six surfaces" + m,
                                  pin["memory"]["total_mib"].get<double>(), "MiB", 250));
        report.add(bench::at_most("idle CPU, PIN screen" + m, cpu_of(pin), "%", 2));
        report.add(
            bench::at_most("idle CPU, all hidden" + m, walk["all_hidden"]["total_percent"].get<double>(), "%", 1));
        report.note(key + ": " + walk["acceleration"].get<std::string>() +
                    (walk.value("reduced_motion", false) ? "; the page reads prefers-reduced-motion: reduce" : ""));
        report.note(key + ", busiest threads, PIN screen: " + bench::top_threads_text(pin["cpu"]));
        report.note(key + ", busiest threads, all hidden: " + bench::top_threads_text(walk["all_hidden"]));
    }
    // The busiest unlocked view and the Dashboard, with the floor beside each.
    const json* busiest = nullptr;
    for (const auto& row : shown["rows"])
        if (row["mode"] != "-" && (!busiest || cpu_of(row) > cpu_of(*busiest))) busiest = &row;
    if (busiest) {
        report.add(bench::at_most("idle CPU, main shown, busiest view (" + busiest->at("view").get<std::string>() +
                                      ", " + busiest->at("mode").get<std::string>() + ") [shell_choice]",
                                  cpu_of(*busiest), "%", 10));
        report.note("shell_choice, busiest threads, " + busiest->at("view").get<std::string>() + ": " +
                    bench::top_threads_text(busiest->at("cpu")));
    }
    if (const json* dash = row_of(shown, "dashboard", "live")) {
        report.add(bench::at_most("idle CPU, Dashboard (live) [shell_choice]", cpu_of(*dash), "%", 10));
        report.add(bench::at_most("PSS, whole tree, Dashboard (live) [shell_choice]",
                                  dash->at("memory").at("total_mib").get<double>(), "MiB", 300));
        report.note("shell_choice, busiest threads, Dashboard: " + bench::top_threads_text(dash->at("cpu")));
    }
    report.add(bench::figure("  floor: bare program, the field at 2 fps", floors["cpu_paced"], "%"));
    report.add(bench::figure("  floor: bare program, the field on every frame", floors["every_frame"], "%"));
    if (const json* dash = row_of(reduced, "dashboard", "live"))
        report.add(bench::at_most("idle CPU, Dashboard (live) [reduced_motion]", cpu_of(*dash), "%", 2));
    report.add(bench::figure("  floor: bare program, the field's one still frame", floors["reduced_motion"], "%"));
    if (const json* dash = row_of(composited, "dashboard", "live"))
        report.add(bench::figure("idle CPU, Dashboard (live) [compositing_asked]", cpu_of(*dash), "%"));
    report.add(bench::figure("  floor: bare program, the field on every frame, composited",
                             floors["composited_every_frame"], "%"));
    report.note("start-up: medians of " + std::to_string(runs) +
                " runs after one warm-up, each from a fresh home (first-run Master PIN gate); the baseline is the "
                "webview benchmark's bare program (compositing off)");
    report.note(
        "idle: " + std::to_string(idle_seconds) + " s per figure after a " + std::to_string(settle_seconds) +
        " s settle (10 s after start-up), % of one core summed over every process of the tree, the threads that "
        "ended within the window included; hidden = main "
        "window closed to the background with background monitoring on, the five other surfaces prewarmed "
        "hidden; the floors draw a " +
        size + " window");
    report.note(
        "PSS divides shared pages among every process that maps them, so other WebKit programs running at "
        "the same time lower the PSS figures");
    report.note(fixed_work_text(walks, floor_runs));
    add_startup_notes(report, *rounds, mode_launches);
    report.extra()["walks"] = json(walks);
    report.extra()["field_floors"] = floor_runs;
    bench::print_view_table(walks);
    report.print();
    if (!report.write(out)) {
        std::fprintf(stderr, "app bench: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
