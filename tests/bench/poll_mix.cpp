/*
 * Runs the mix through paced_load twice, a one-second warm-up whose result is dropped and then the
 * measured run, and turns the second into report rows. The service's CPU ticks and the wall clock
 * are read around the measured run, so the warm-up's cost stays out of the figure.
 */
#include "bench/poll_mix.hpp"

#include <chrono>

#include "bench/paced_load.hpp"
#include "bench/proc_tree.hpp"

namespace bench {

namespace {

constexpr double kRate = 1000;
constexpr double kCpuTarget = 10;  // % of a core

}  // namespace

bool report_poll_mix(Report& report, pid_t service, std::uint16_t port, const vexa::test::HttpHeaders& headers,
                     const std::string& label, double seconds) {
    const std::vector<PacedRequest> cycle = {{"GET", "/settings", ""},
                                             {"GET", "/stats?source=live", ""},
                                             {"GET", "/background/status?mode=live", ""},
                                             {"GET", "/health", ""}};
    const PacedLoad load{kRate, 8, seconds};
    paced_load(port, headers, cycle, {kRate, 8, 1});  // connections and first answers
    const auto ticks_before = cpu_ticks(service).value_or(0);
    const auto started = std::chrono::steady_clock::now();
    WakeProbe probe;
    PacedResult r = paced_load(port, headers, cycle, load);
    const double late = probe.stop_p99_ms();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const auto ticks_after = cpu_ticks(service).value_or(0);
    // Percent of one core, so several busy threads can pass 100. With 100 ticks a second, 100
    // ticks over 10 s of wall time give 10 %.
    const double cpu =
        100.0 * static_cast<double>(ticks_after - ticks_before) / static_cast<double>(ticks_per_second()) / wall;
    const std::string name = "poll mix " + label + ": ";
    report.add(figure(name + "request rate", static_cast<double>(r.sent()) / r.seconds, "req/s"));
    report.add(at_most(name + "service CPU", cpu, "% core", kCpuTarget));
    report.add(at_most(name + "failed requests", static_cast<double>(r.errors), "", 0));
    report.add(figure(name + "a sleeping thread's wake-up lateness p99", late, "ms"));
    bool any = false;
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        // percentile() gives 0 for no samples, which would read as a perfect latency, so such an
        // endpoint gets no row.
        if (r.ms[i].empty()) continue;
        any = true;
        // "/stats?source=live" is shown as "/stats"; without a '?' find gives npos and the whole
        // path stays.
        std::string path = cycle[i].path.substr(0, cycle[i].path.find('?'));
        report.add(figure(name + "GET " + path + " p99", percentile(r.ms[i], 99), "ms"));
    }
    return any;
}

}  // namespace bench
