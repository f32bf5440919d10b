// The frontier benchmark of vexa-backend: 50 browser tabs each post a
// heartbeat with a pressure observation and model evidence once a second
// (POST /frontier/heartbeat, as the extension does, without a token), while
// two pollers read GET /background/status every 50 ms, as the windows'
// live polls do. Reports the status latency percentiles (target: p99 under
// 5 ms) and the heartbeat latency.
//
//   service_frontier_bench --backend PATH --out FILE [--seconds N] [--tabs N]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/backend_process.hpp"
#include "bench/report.hpp"
#include "support/http_client.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Measures how quickly the backend answers status reads while heartbeats keep arriving. main
// starts a private backend, then launches sender and poller threads that work to fixed start and
// end times and push their results into shared Samples objects. One set of pollers runs only
// during the warm-up and its samples go unreported; a second set sleeps until measuring starts.
// The threads hold references to the backend and the samples, so main joins them all before it
// reads a figure or returns.
constexpr int kSenders = 5;
constexpr int kPollers = 2;
constexpr auto kPollInterval = 50ms;
constexpr auto kReportInterval = 1s;

using bench::arg;

// The double-based duration keeps the fraction, so 1,500 microseconds gives 1.5 rather than 1.
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A tab's report, about the size the extension sends.
std::string tab_report(int tab, int beat) {
    // The beat changes the fill ratio and the token estimate, so a tab's successive reports
    // differ. The ratio climbs from 0.20 at beat 0 to 0.69 at beat 49 and starts again at beat 50,
    // while the estimate keeps growing by 10 a beat.
    json r = {{"page_id", "tab-" + std::to_string(tab)},
              {"provider", tab % 3 == 0   ? "chatgpt"
                           : tab % 3 == 1 ? "claude"
                                          : "gemini"},
              {"url", "https://chatgpt.com/c/conv-" + std::to_string(tab) + "?model=x"},
              {"title", "Thread number " + std::to_string(tab)},
              {"focused", tab == 0},
              {"visible", tab < 5},
              {"context_pressure",
               {{"has_signal", true},
                {"confidence", "observed"},
                {"observed_fill_ratio", 0.2 + (beat % 50) / 100.0},
                {"band", "BUILDING"},
                {"model", "gpt-5-3"},
                {"size_evidence",
                 {{"estimated_tokens", 20'000 + beat * 10},
                  {"visible_char_count", 80'000},
                  {"visible_word_count", 14'000},
                  {"message_count", 42},
                  {"evidence_source", "dom_visible_lower_bound"},
                  {"evidence_confidence", "partial_lower_bound"}}}}},
              {"model_evidence",
               {{"model", "gpt-5-3"},
                {"turn_count", 12},
                {"selected_model", {{"model", "gpt-5-3"}, {"provider", "openai"}, {"thinking_tier", "standard"}}}}}};
    return r.dump();
}

// Shared by several threads while they run. main reads the fields without the lock, which is sound
// only after the joins.
struct Samples {
    std::mutex mu;
    std::vector<double> ms;
    std::size_t errors = 0;

    void add(bool ok, double value) {
        std::lock_guard lock(mu);
        // A failed call leaves no latency, so a timeout raises the error count but not the
        // percentiles.
        if (ok) ms.push_back(value);
        else ++errors;
    }
};

// Each sender owns every kSenders-th tab; a tab reports once a second at its
// own offset, so the reports spread evenly over each second.
void run_senders(std::uint16_t port, int tabs, Clock::time_point start, Clock::time_point until, Samples& out,
                 std::vector<std::thread>& threads) {
    for (int s = 0; s < kSenders; ++s) {
        // The sample sink is captured by reference and must outlive the thread; everything else
        // used is copied, including the loop's s.
        threads.emplace_back([=, &out] {
            vexa::test::HttpClient c(
                port, {.read_timeout = std::chrono::seconds(5), .connection = vexa::test::Connection::KeepAlive});
            const vexa::test::HttpHeaders origin = {{"Origin", "chrome-extension://abcdefghijklmnopabcdefghijklmnop"}};
            std::vector<int> mine;
            for (int t = s; t < tabs; t += kSenders) mine.push_back(t);
            // The only way out of the endless beat loop is inside the loop over tabs, so a sender
            // without tabs would spin forever. With 3 tabs, senders 3 and 4 stop here.
            if (mine.empty()) return;
            const auto slot = kReportInterval / std::max(1, tabs);
            for (int beat = 0;; ++beat) {
                for (int t : mine) {
                    auto next = start + kReportInterval * beat + slot * t;
                    if (next >= until) return;
                    // Send times come from the start time, not from the previous call, so delays
                    // do not add up. A time already past returns at once, and the late sender
                    // catches up without skipping beats.
                    std::this_thread::sleep_until(next);
                    auto r = c.post("/frontier/heartbeat", origin, tab_report(t, beat), "application/json");
                    out.add(r && r->status == 200, ms_since(next));
                }
            }
        });
    }
}

void run_pollers(const bench::Backend& backend, Clock::time_point start, Clock::time_point until, Samples& out,
                 std::vector<std::thread>& threads) {
    for (int p = 0; p < kPollers; ++p) {
        threads.emplace_back([&backend, &out, start, until, p] {
            vexa::test::HttpClient c(backend.port, {.read_timeout = std::chrono::seconds(5),
                                                    .connection = vexa::test::Connection::KeepAlive});
            auto headers = backend.headers();
            headers.emplace_back("Cache-Control", "no-cache");
            // Staggers the pollers: with two of them, the second starts 25 ms after the first.
            for (auto next = start + kPollInterval * p / kPollers; next < until; next += kPollInterval) {
                std::this_thread::sleep_until(next);
                auto r = c.get("/background/status?mode=live", headers);
                // A 200 is not enough: the page must be present as an object, so a null one counts
                // as an error.
                bool ok = r && r->status == 200 && r->body.find("\"monitored_page\":{") != std::string::npos;
                out.add(ok, ms_since(next));
            }
        });
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The "." fallback keeps an absent flag from passing an empty path to absolute(); the usage
    // check below looks the flag up again to catch it.
    const std::string backend_path = std::filesystem::absolute(arg(argc, argv, "--backend", ".")).string();
    const std::string out = arg(argc, argv, "--out");
    const double seconds = std::atof(arg(argc, argv, "--seconds", "20").c_str());
    const int tabs = std::atoi(arg(argc, argv, "--tabs", "50").c_str());
    if (arg(argc, argv, "--backend").empty() || out.empty() || seconds <= 0 || tabs < 1) {
        std::fprintf(stderr, "usage: service_frontier_bench --backend PATH --out FILE [--seconds N] [--tabs N]\n");
        return 2;
    }
    bench::TempDir dir("vexa-frontier-bench");
    // Declared after dir, so it is destroyed before the folder it runs in.
    bench::Backend backend;
    if (dir.path.empty() || !backend.start(backend_path, dir.path, json::object())) return 1;

    // Two seconds of reports first, so every tab is known before measuring.
    const auto warm = Clock::now() + 20ms;
    const auto start = warm + 2s;
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Samples heartbeats, warm_status, status;
    std::vector<std::thread> threads;
    // Senders run from the warm-up to the end, so the heartbeat figures include the warm-up: by
    // default 22 beats from 50 tabs, 1,100 calls.
    run_senders(backend.port, tabs, warm, until, heartbeats, threads);
    run_pollers(backend, warm, start, warm_status, threads);
    run_pollers(backend, start, until, status, threads);
    for (auto& t : threads) t.join();

    if (status.ms.empty() || heartbeats.ms.empty()) {
        std::fprintf(stderr, "frontier bench: no successful calls (status errors %zu, heartbeat errors %zu)\n",
                     status.errors, heartbeats.errors);
        return 1;
    }
    bench::Report report("vexa-backend frontier reports");
    report.add(bench::figure("status p50", bench::median(status.ms), "ms"));
    report.add(
        bench::at_most("status p99 (50 tabs reporting every second)", bench::percentile(status.ms, 99), "ms", 5, true));
    report.add(bench::figure("status max", bench::percentile(status.ms, 100), "ms"));
    report.add(bench::figure("heartbeat p50", bench::median(heartbeats.ms), "ms"));
    report.add(bench::figure("heartbeat p99", bench::percentile(heartbeats.ms, 99), "ms"));
    report.add(bench::figure("status calls", static_cast<double>(status.ms.size()), "calls"));
    report.add(bench::figure("heartbeats", static_cast<double>(heartbeats.ms.size()), "calls"));
    report.add(bench::figure("failed calls", static_cast<double>(status.errors + heartbeats.errors), "calls"));
    report.extra()["tabs"] = tabs;
    report.extra()["seconds"] = seconds;
    report.note(
        "Each sample runs from its scheduled send time, so a stall shows in the tail. Other work on the machine shows "
        "there too.");
    report.print();
    // The report is written even when status calls failed. Failed heartbeats show in the figures
    // but do not change the exit code.
    return report.write(out) && status.errors == 0 ? 0 : 1;
}
