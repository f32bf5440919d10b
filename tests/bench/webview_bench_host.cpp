// The framework side of the webview benchmark: six windows on the benchmark
// page, then, in one run, the bridge round trip, the event fan-out and the
// memory of the whole process tree. Prints one JSON line.
//
//   webview_bench_host --launched-at-ns N --data DIR
//
// Round trips are timed natively: in a loop of awaited calls, the time between
// two arrivals of the call is one full trip (reply to the page, the page's
// next request back), measured on one clock with no timer coarsening.
#include <unistd.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/child.hpp"
#include "bench/proc_tree.hpp"
#include "bench/report.hpp"
#include "bench/webview_page.hpp"
#include "platform/app.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Splits the work between the UI thread, which sits in app.run and serves the pages, and a
// measuring thread started once all six windows exist. Page commands arrive in handle, which
// stores timestamps in the Recorder under its mutex; measure waits on that state and turns it into
// figures. Loading is measured first, then memory, then the bridge, then the fan-out, so the
// memory figure is taken before the heavy traffic. main joins the measuring thread before it reads
// and prints the result.
constexpr const char* kLabels[] = {"one", "two", "three", "four", "five", "six"};
// Both the page-load wait and the acknowledgement count compare with this, so they follow the
// label list. The bridge loop still needs a window labelled "one".
constexpr std::size_t kWindows = std::size(kLabels);
constexpr int kBridgeCalls = 10'000;
constexpr int kWarmupCalls = 500;
constexpr int kFanoutRounds = 300;
constexpr const char* kFanoutEvent = "bench://fanout";

// Everything the UI thread records and the measuring thread waits on.
struct Recorder {
    // Guards the fields below, which the command handler fills while the measuring thread tests
    // them.
    std::mutex mutex;
    std::condition_variable changed;
    // Kept in order of arrival, so the front is the first page loaded and the back is the sixth.
    std::vector<long long> loaded_ns;
    std::vector<long long> ping_ns;
    long long emitted_ns = 0;
    std::size_t acks = 0;
    // Gains one entry per completed round, so its size also tells the measuring thread that a
    // round is over.
    std::vector<double> fanout_ms;
    std::vector<double> fanout_first_ms;
    long long first_ack_ns = 0;

    template <class Predicate>
    bool wait_for(std::chrono::seconds limit, Predicate done) {
        // The predicate runs with the mutex held and must not lock it again. The result is false
        // if it still fails at the time limit.
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, done);
    }
};

platform::CommandReply handle(Recorder& r, const platform::CommandCall& call) {
    // Read before taking the lock, so that waiting for the mutex does not count as part of a trip.
    const long long now = bench::monotonic_ns();
    std::lock_guard lock(r.mutex);
    if (call.command == "ping") {
        // No notification here: the measuring thread waits for the whole loop through a future,
        // not for single pings.
        r.ping_ns.push_back(now);
    } else if (call.command == "warm") {
    } else if (call.command == "ack") {
        if (++r.acks == 1) r.first_ack_ns = now;
        // Testing for equality gives one sample per round, taken at the sixth acknowledgement, the
        // slowest window's.
        if (r.acks == kWindows) {
            r.fanout_ms.push_back(static_cast<double>(now - r.emitted_ns) / 1e6);
            r.fanout_first_ms.push_back(static_cast<double>(r.first_ack_ns - r.emitted_ns) / 1e6);
            r.changed.notify_all();
        }
    } else if (call.command == "loaded") {
        r.loaded_ns.push_back(now);
        r.changed.notify_all();
    } else {
        return platform::CommandReply::error("unknown command: " + std::string(call.command));
    }
    return platform::CommandReply::null();
}

std::string bridge_loop_script() {
    // The script uses await and return at its top level, so it has to be evaluated as the body of
    // an async function. The ping loop's bound is inclusive: 10,001 arrivals enclose 10,000 full
    // trips. The warm calls come first and leave no timestamps.
    return "const b = window.__NATIVE_BRIDGE__;"
           "for (let i = 0; i < " +
           std::to_string(kWarmupCalls) +
           "; i++) await b.invoke('warm', {});"
           "const t = performance.now();"
           "for (let i = 0; i <= " +
           std::to_string(kBridgeCalls) +
           "; i++) await b.invoke('ping', {i: i});"
           "return performance.now() - t;";
}

// Runs on its own thread while the UI thread serves the windows.
json measure(platform::App& app, Recorder& r, long long launched_ns) {
    if (!r.wait_for(60s, [&] { return r.loaded_ns.size() == kWindows; }))
        return json{{"error", "the six pages did not load"}};
    json out;
    // Nanoseconds to milliseconds: a launch at 1,000,000,000 and a first load at 1,350,000,000
    // give 350 ms.
    out["first_loaded_ms"] = static_cast<double>(r.loaded_ns.front() - launched_ns) / 1e6;
    out["six_loaded_ms"] = static_cast<double>(r.loaded_ns.back() - launched_ns) / 1e6;

    // Gives the processes a moment to settle after loading before their memory is read.
    std::this_thread::sleep_for(500ms);
    const auto tree = bench::process_tree_info(::getpid());
    out["pss_kib"] = bench::total_pss_kib(tree);
    // Linux cuts a process's short name to 15 characters, so the last "s" of WebKitWebProcess is
    // missing on purpose; the full name would not match.
    out["web_processes"] = bench::count_named(tree, "WebKitWebProces");
    json processes = json::array();
    for (const auto& p : tree) processes.push_back({{"name", p.name}, {"pss_kib", p.pss_kib}});
    out["processes"] = processes;

    // Bridge round trips from window "one".
    std::promise<vexa::Result<std::string>> looped;
    app.post([&] {
        auto window = app.window("one");
        // Filling the promise here ends the wait below at once instead of after 120 seconds.
        if (!window) {
            looped.set_value(vexa::fail(vexa::ErrorKind::Other, "window one is gone"));
            return;
        }
        window->evaluate(bridge_loop_script(),
                         [&](vexa::Result<std::string> result) { looped.set_value(std::move(result)); });
    });
    // The script may finish before this line; the promise's shared state keeps the value either
    // way.
    auto future = looped.get_future();
    if (future.wait_for(120s) != std::future_status::ready) return json{{"error", "the bridge loop did not finish"}};
    const auto page_total = future.get();
    if (!page_total) return json{{"error", "bridge loop: " + page_total.error().message}};
    std::vector<double> trips;
    {
        std::lock_guard lock(r.mutex);
        // Each trip is the gap between neighbours, so the loop starts at 1: arrivals at 0, 0.2 and
        // 0.5 ms give trips of 0.2 and 0.3 ms.
        for (std::size_t i = 1; i < r.ping_ns.size(); ++i)
            trips.push_back(static_cast<double>(r.ping_ns[i] - r.ping_ns[i - 1]) / 1e6);
    }
    out["bridge_calls"] = trips.size();
    out["bridge_median_ms"] = bench::median(trips);
    out["bridge_p99_ms"] = bench::percentile(trips, 99);
    // The page's own clock as a cross-check, divided by all 10,001 pings: 1500.15 ms in total
    // gives 0.15 ms.
    out["bridge_page_mean_ms"] = std::stod(*page_total) / (kBridgeCalls + 1);

    // Event fan-out: one event to all six windows, each acknowledging over the bridge.
    for (int round = 0; round < kFanoutRounds; ++round) {
        app.post([&, round] {
            {
                // The count and the start time are reset together, and the lock is released before
                // the emit because handle needs the same mutex for each acknowledgement.
                std::lock_guard lock(r.mutex);
                r.acks = 0;
                r.emitted_ns = bench::monotonic_ns();
            }
            (void)app.emit(kFanoutEvent, "{\"round\":" + std::to_string(round) + "}");
        });
        if (!r.wait_for(10s, [&] { return r.fanout_ms.size() == static_cast<std::size_t>(round + 1); }))
            return json{{"error", "an event did not reach all six windows"}};
    }
    out["fanout_median_ms"] = bench::median(r.fanout_ms);
    out["fanout_p99_ms"] = bench::percentile(r.fanout_ms, 99);
    out["fanout_first_median_ms"] = bench::median(r.fanout_first_ms);
    return out;
}

std::string arg(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    long long launched_ns = bench::monotonic_ns();
    // The given time must come from the same monotonic clock. Without it, timing starts at main
    // and leaves out the time spent starting the process.
    if (const auto given = arg(argc, argv, "--launched-at-ns"); !given.empty()) launched_ns = std::atoll(given.c_str());
    const std::string data_dir = arg(argc, argv, "--data");
    if (data_dir.empty()) {
        std::fprintf(stderr, "usage: webview_bench_host --data DIR [--launched-at-ns N]\n");
        return 2;
    }

    // Declared before the app, so it is destroyed after it; the command handler holds a reference
    // to it.
    Recorder recorder;
    platform::AppOptions options;
    options.scheme = "bench-app";
    options.data_dir = data_dir;
    options.assets = [](std::string_view path) -> std::optional<platform::Asset> {
        if (path.ends_with(".html")) return platform::Asset{bench::kWebviewPage, "text/html; charset=utf-8"};
        return std::nullopt;
    };
    options.commands = [&recorder](const platform::CommandCall& call) { return handle(recorder, call); };
    auto created = platform::App::create(std::move(options));
    if (!created) {
        std::fprintf(stderr, "bench host: %s\n", created.error().message.c_str());
        return 2;
    }
    platform::App& app = **created;

    // Written by the measuring thread and read here only after the join. It stays null if a window
    // could not be created, and then "null" is printed.
    json result;
    std::thread measuring;
    const int code = app.run([&] {
        for (const char* label : kLabels) {
            platform::WindowOptions window;
            window.label = label;
            window.url = std::string("/") + label + ".html";
            window.title = label;
            window.inner_size = {320, 240};
            // Installed in each window, so one event brings back one acknowledgement per window,
            // which is what the count in handle relies on.
            window.startup_scripts.push_back(std::string("window.__NATIVE_BRIDGE__.listen('") + kFanoutEvent +
                                             "', function () { window.__NATIVE_BRIDGE__.invoke('ack', {}); });");
            if (auto made = app.create_window(std::move(window)); !made) {
                std::fprintf(stderr, "bench host: %s\n", made.error().message.c_str());
                app.request_exit(3);
                return;
            }
        }
        // measure blocks while it waits for page commands, so it needs its own thread; run here,
        // it would hold up the thread that delivers them.
        measuring = std::thread([&] {
            result = measure(app, recorder, launched_ns);
            app.request_exit(result.contains("error") ? 1 : 0);
        });
    });
    // Not joinable when creating a window failed, since the thread was then never started.
    if (measuring.joinable()) measuring.join();
    if (result.contains("error")) std::fprintf(stderr, "bench host: %s\n", result["error"].get<std::string>().c_str());
    std::printf("%s\n", result.dump().c_str());
    std::fflush(stdout);
    return code;
}
