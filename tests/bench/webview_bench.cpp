// The webview benchmark's driver: runs the bare WebKitGTK baseline and the
// framework program a few times each (one discarded warm-up of each first),
// takes the median of every figure, prints the table and writes the JSON.
// Run it on a display with a session bus (webview.bench.sh provides both).
//
//   webview_bench --baseline PATH --host PATH --out FILE [--runs N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/child.hpp"
#include "bench/report.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs both programs in alternation, turns each child's JSON line into a json value and keeps one
// list per program. main then reduces each list to single figures, builds the report from them,
// prints it and writes it out. The two programs must print the keys asked for here, because a
// missing key throws. The exit code is 2 for bad arguments, 1 for a failed run or an unwritable
// file, and 0 otherwise.
std::string arg(int argc, char** argv, const char* name, std::string fallback = {}) {
    // Stopping at i + 1 < argc means a name given last, without a value, counts as absent and
    // yields the fallback. The first match wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

// One run of a program in fresh HOME and XDG folders; its last output line as JSON.
vexa::Result<json> run_once(const std::string& program, bool with_data_dir) {
    std::vector<std::string> args;
    // The host refuses to start without --data; the baseline gets no arguments at all.
    if (with_data_dir) args = {"--data", "@HOME@/data"};
    return bench::run_for_json(program, args, {"WEBKIT_DISABLE_COMPOSITING_MODE=1"}, 180s);
}

double median_of(const std::vector<json>& runs, const char* key) {
    std::vector<double> values;
    // at throws when a run lacks the key, and get<double> also accepts whole numbers such as
    // pss_kib.
    for (const auto& r : runs) values.push_back(r.at(key).get<double>());
    return bench::median(values);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string baseline = arg(argc, argv, "--baseline");
    const std::string host = arg(argc, argv, "--host");
    const std::string out = arg(argc, argv, "--out");
    // atoi turns text that is not a number into 0, which the runs < 1 test below then refuses.
    const int runs = std::atoi(arg(argc, argv, "--runs", "3").c_str());
    if (baseline.empty() || host.empty() || out.empty() || runs < 1) {
        std::fprintf(stderr, "usage: webview_bench --baseline PATH --host PATH --out FILE [--runs N]\n");
        return 2;
    }

    std::vector<json> base_runs, host_runs;
    // The bound is inclusive because pass 0 is thrown away: the default of 3 makes four passes and
    // keeps three.
    for (int i = 0; i <= runs; ++i) {
        auto b = run_once(baseline, false);
        auto h = run_once(host, true);
        // Both programs have already run here; if both failed, only the baseline's message is
        // printed.
        if (!b || !h) {
            std::fprintf(stderr, "webview bench: %s\n", (!b ? b.error() : h.error()).message.c_str());
            return 1;
        }
        if (i == 0) continue;  // warm-up: caches and fonts
        base_runs.push_back(std::move(*b));
        host_runs.push_back(std::move(*h));
    }

    const double base_first = median_of(base_runs, "first_loaded_ms");
    const double six = median_of(host_runs, "six_loaded_ms");
    std::size_t web_processes = 0;
    // The worst run counts, not the median: counts of 1, 1 and 2 have a median of 1 but must show
    // as 2.
    for (const auto& r : host_runs) web_processes = std::max(web_processes, r.at("web_processes").get<std::size_t>());

    bench::Report report("webview framework (six windows) against a bare one-window WebKitGTK program");
    report.add(bench::figure("baseline: start to page loaded", base_first, "ms"));
    report.add(bench::figure("start to first page loaded", median_of(host_runs, "first_loaded_ms"), "ms"));
    // The limit moves with the machine: a baseline of 400 ms for one page allows 600 ms for six.
    report.add(bench::at_most("start to six pages loaded", six, "ms", 1.5 * base_first));
    report.add(bench::figure("six pages / baseline one page", six / base_first, "x"));
    report.add(bench::at_most("bridge round trip median", median_of(host_runs, "bridge_median_ms"), "ms", 0.3));
    report.add(bench::figure("bridge round trip p99", median_of(host_runs, "bridge_p99_ms"), "ms"));
    report.add(bench::figure("event fan-out to six, median", median_of(host_runs, "fanout_median_ms"), "ms"));
    report.add(bench::figure("event fan-out to six, p99", median_of(host_runs, "fanout_p99_ms"), "ms"));
    report.add(bench::at_most("web processes for six views", static_cast<double>(web_processes), "", 1));
    report.add(bench::figure("baseline PSS, process tree", median_of(base_runs, "pss_kib") / 1024, "MiB"));
    report.add(bench::figure("PSS, process tree, six views", median_of(host_runs, "pss_kib") / 1024, "MiB"));
    report.note("medians of " + std::to_string(runs) +
                " runs after one warm-up; bridge: " + std::to_string(host_runs.front().at("bridge_calls").get<int>()) +
                " sequential calls timed natively; fan-out: emit to the sixth window's acknowledgement (includes its "
                "bridge call)");
    report.note(
        "PSS divides shared pages among every process that maps them, so other WebKit programs running "
        "at the same time lower both PSS figures");
    // The raw kept runs go into the JSON too, without the warm-up.
    report.extra()["baseline_runs"] = base_runs;
    report.extra()["framework_runs"] = host_runs;
    // Printing comes before writing, so the table still appears when the file cannot be written.
    report.print();
    if (!report.write(out)) {
        std::fprintf(stderr, "webview bench: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
