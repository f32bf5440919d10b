/*
 * Drives one app session through its PIN gate, modes and views, turns each stop into a JSON row,
 * prints such rows as a table, and runs a long idle that samples memory. Both runs begin in
 * started_at_pin_screen, so the session has shown its first data and settled before any figure is
 * read. Rows come from stop_row, which nests its readings: the idle CPU window lies inside two
 * machine samples, and those lie between two runs of the fixed work. A failed session step ends a
 * run with its error, while a failed page census is only noted in its own row.
 */
#include "bench/app_views.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/app_idle.hpp"
#include "bench/machine_speed.hpp"
#include "bench/machine_state.hpp"
#include "bench/report.hpp"

namespace bench {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Slept after both start-up waits, so that work left over from starting does not run into the
// first measured window.
constexpr auto kStartSettle = 10s;

// Takes the text from the marker to the end of its line. When no newline follows, find gives npos,
// and npos minus `at` is still at least what is left, so substr stops at the end of the log.
std::string acceleration_line(const std::string& log) {
    const auto at = log.find("Web views: ");
    if (at == std::string::npos) return "no acceleration line in the launcher log";
    return log.substr(at, log.find('\n', at) - at);
}

// What the main page holds that memory follows: its element count and the
// pixels of its canvases' backing stores (four bytes each), read beside each
// memory figure so that growth can be told apart from decoded images, script
// heap and canvases.
constexpr const char* kPageCensus = R"(
const canvases = [...document.querySelectorAll('canvas')];
return {
  elements: document.getElementsByTagName('*').length,
  canvases: canvases.length,
  canvas_mpx: Math.round(canvases.reduce((sum, c) => sum + c.width * c.height, 0) / 1e4) / 100,
  images: document.images.length,
  style_sheets: document.styleSheets.length,
};)";

// A failed evaluation or an unreadable answer becomes an {"error": ...} object, so the row or soak
// sample around it keeps its other figures.
json census_of(AppSession& session) {
    const auto value = session.eval("main", kPageCensus);
    if (!value) return json{{"error", value.error().message}};
    // The false turns parse exceptions off; bad text gives a discarded value instead, which the
    // next line tests.
    const json parsed = json::parse(*value, nullptr, false);
    return parsed.is_discarded() ? json{{"error", "census answer is not JSON"}} : parsed;
}

// The order of the readings matters. The fixed work burns CPU itself, so it runs outside both
// machine samples, and memory and census are read only once the window has closed.
json stop_row(AppSession& session, const Roles& roles, std::string view, std::string mode, int seconds) {
    const double work_before = fixed_work_ms();
    // Either sample may be missing; the row then has no machine_percent, and print_view_table
    // leaves that column out.
    const auto machine_before = sample_machine();
    json cpu = idle_cpu(session, roles, seconds);
    const auto machine_after = sample_machine();
    const double work_after = fixed_work_ms();
    // The whole machine's busy CPUs over the same window, in % of one core:
    // what the tree's figure can be checked against, and what else ran.
    if (machine_before && machine_after)
        cpu["machine_percent"] = machine_between(*machine_before, *machine_after).cpu_busy_core_percent;
    // Braced initialisers are evaluated left to right, so memory is read before the census script
    // runs in the page. The work figure is the mean of both sides: 50 ms before and 60 ms after
    // give 55.
    return json{{"view", std::move(view)},
                {"mode", std::move(mode)},
                {"cpu", std::move(cpu)},
                {"fixed_work_ms", (work_before + work_after) / 2},
                {"memory", memory_of(session, roles)},
                {"census", census_of(session)}};
}

// The two waits have a limit of 60 s each, not one shared between them.
vexa::Result<AppSession> started_at_pin_screen(const AppLaunch& launch) {
    VEXA_ASSIGN_OR_RETURN(auto session, AppSession::start(launch));
    VEXA_TRY(session.main_first_data_ms(60s));
    VEXA_TRY(session.surfaces_loaded_ms(60s));
    std::this_thread::sleep_for(kStartSettle);
    return session;
}

// A role that is absent reads as 0, so the table shows 0.00 for it. The outer key must exist,
// because operator[] on a const json cannot add one.
double percent_of(const json& cpu, const char* role) { return cpu["per_process_percent"].value(role, 0.0); }

double mib_of(const json& memory, const char* role) { return memory["per_process_mib"].value(role, 0.0); }

}  // namespace

const std::vector<std::string> kMainViews = {"dashboard", "give_to_agent", "projects", "burn",          "billing",
                                             "providers", "models",        "limits",   "alerts_center", "flight_rules",
                                             "assistant", "analysis",      "threat",   "replay",        "alerts",
                                             "control",   "mission_guide"};
const std::vector<std::string> kAppModes = {"live", "showcase", "sandbox"};

// Gives one row for the PIN screen and one for each pair of mode and view: three modes and 17
// views make 1 + 51 = 52 rows. With the default 5 s settle and 20 s idle, the 51 views alone take
// over 21 minutes.
vexa::Result<json> walk_views(const AppLaunch& launch, const ViewWalk& walk) {
    VEXA_ASSIGN_OR_RETURN(auto session, started_at_pin_screen(launch));
    // Read once here and used for every later row, the hidden-window figure included.
    const Roles roles = roles_of(session);
    json out{{"acceleration", acceleration_line(session.launcher_log())}, {"rows", json::array()}};
    const auto reduced = session.eval("main", "return matchMedia('(prefers-reduced-motion: reduce)').matches");
    // The script's answer arrives as text, hence the comparison with "true"; a failed evaluation
    // is recorded as false as well.
    out["reduced_motion"] = reduced && *reduced == "true";
    // Must come before the unlock, which leaves the PIN screen. No mode has been chosen yet, so
    // the mode is "-".
    out["rows"].push_back(stop_row(session, roles, "PIN screen", "-", walk.idle_seconds));
    VEXA_TRY(session.create_pin_and_unlock());
    if (auto size = session.main_inner_size()) out["main_size"] = *size;
    for (const auto& mode : walk.modes) {
        VEXA_TRY(session.choose_mode(mode));
        for (const auto& view : walk.views) {
            VEXA_TRY(session.show_view(view));
            std::this_thread::sleep_for(std::chrono::seconds(walk.settle_seconds));
            out["rows"].push_back(stop_row(session, roles, view, mode, walk.idle_seconds));
            // Progress goes to stderr, apart from the table on standard output.
            std::fprintf(stderr, "app bench: %s/%s %.1f%%\n", mode.c_str(), view.c_str(),
                         out["rows"].back()["cpu"]["total_percent"].get<double>());
        }
    }
    // Hiding comes last because each view row needs the window shown. What follows is a bare
    // idle_cpu answer, without memory, census or fixed work.
    if (!session.hide_main_window()) return vexa::fail(vexa::ErrorKind::Other, "the main window could not be hidden");
    std::this_thread::sleep_for(std::chrono::seconds(walk.settle_seconds));
    out["all_hidden"] = idle_cpu(session, roles, walk.idle_seconds);
    return out;
}

void print_view_table(const std::vector<std::pair<std::string, json>>& walks) {
    std::printf(
        "\nthe main window idle, view by view: CPU %% of one core over the idle window, PSS MiB; work: the\n"
        "CPU ms of a fixed workload around the window (higher: the machine ran slower for everyone); machine:\n"
        "every CPU's busy time over the window, in %% of one core (the tree's CPU is part of it)\n");
    std::printf("  %-18s %-14s %-9s %7s %6s %6s %7s %7s  %7s %6s %6s %7s %7s %6s %6s %8s\n", "run", "view", "mode",
                "CPU", "web", "shell", "backend", "network", "PSS", "web", "shell", "backend", "network", "keeper",
                "work", "machine");
    for (const auto& [key, walk] : walks) {
        // A null `memory` or `work` means the row has no such figure and its columns are not
        // printed; the "all hidden" line passes null for both.
        auto line = [&key](const std::string& view, const std::string& mode, const json& cpu, const json* memory,
                           const json* work) {
            std::printf("  %-18s %-14s %-9s %7.2f %6.2f %6.2f %7.2f %7.2f", key.c_str(), view.c_str(), mode.c_str(),
                        cpu["total_percent"].get<double>(), percent_of(cpu, "web"), percent_of(cpu, "shell"),
                        percent_of(cpu, "backend"), percent_of(cpu, "network"));
            if (memory)
                std::printf("  %7.1f %6.1f %6.1f %7.1f %7.1f %6.1f", (*memory)["total_mib"].get<double>(),
                            mib_of(*memory, "web"), mib_of(*memory, "shell"), mib_of(*memory, "backend"),
                            mib_of(*memory, "network"), mib_of(*memory, "keeper"));
            if (work && work->is_number()) std::printf(" %6.1f", work->get<double>());
            if (cpu.contains("machine_percent")) std::printf(" %8.2f", cpu["machine_percent"].get<double>());
            std::printf("\n");
        };
        for (const auto& row : walk["rows"])
            line(row["view"], row["mode"], row["cpu"], &row["memory"],
                 row.contains("fixed_work_ms") ? &row["fixed_work_ms"] : nullptr);
        if (walk.contains("all_hidden")) line("all hidden", "-", walk["all_hidden"], nullptr, nullptr);
    }
    // Standard output is fully buffered when it goes to a file or pipe, so the flush puts the
    // table out now and not at exit.
    std::fflush(stdout);
}

vexa::Result<json> soak_dashboard(const AppLaunch& launch, double minutes, int sample_seconds) {
    VEXA_ASSIGN_OR_RETURN(auto session, started_at_pin_screen(launch));
    VEXA_TRY(session.create_pin_and_unlock());
    VEXA_TRY(session.choose_mode("live"));
    VEXA_TRY(session.show_view("dashboard"));
    const Roles roles = roles_of(session);
    std::vector<double> samples;
    std::vector<double> web;
    json censuses = json::array();
    const auto start = std::chrono::steady_clock::now();
    const auto length = std::chrono::duration<double, std::ratio<60>>(minutes);
    // `next` moves in fixed steps from the start, so the time a reading takes does not add up over
    // the run. The length is tested before the sleep, so a last sample can fall on the end: 30
    // minutes at 60 s gives samples at 0, 60, ... 1800 s, 31 in all, if each reading fits in its
    // step.
    for (auto next = start; std::chrono::steady_clock::now() - start < length;
         next += std::chrono::seconds(sample_seconds)) {
        std::this_thread::sleep_until(next);
        const json memory = memory_of(session, roles);
        samples.push_back(memory["total_mib"].get<double>());
        web.push_back(mib_of(memory, "web"));
        censuses.push_back(census_of(session));
    }

    // A 30-minute run compares windows of 5 minutes, a 6-minute run windows of 3, so the two
    // windows never cover more than the run.
    const double window = std::min(5.0, minutes / 2);
    // Five minutes at one sample per 10 s is 30 samples. The lower bound of 1 serves a sample step
    // longer than the window, where the division gives 0.
    const auto per_window = std::max<std::size_t>(1, static_cast<std::size_t>(window * 60 / sample_seconds));
    auto median_of = [&](const std::vector<double>& v, bool first) {
        // Capped at the samples taken, so the iterators below stay inside the vector.
        const std::size_t n = std::min(per_window, v.size());
        return median(first ? std::vector<double>(v.begin(), v.begin() + static_cast<long>(n))
                            : std::vector<double>(v.end() - static_cast<long>(n), v.end()));
    };
    return json{{"samples_mib", samples},
                {"web_samples_mib", web},
                {"window_minutes", window},
                {"first_median_mib", median_of(samples, true)},
                {"last_median_mib", median_of(samples, false)},
                {"web_first_median_mib", median_of(web, true)},
                {"web_last_median_mib", median_of(web, false)},
                {"census_first", censuses.empty() ? json() : censuses.front()},
                {"census_last", censuses.empty() ? json() : censuses.back()}};
}

}  // namespace bench
