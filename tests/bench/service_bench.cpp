// The local service benchmark: starts vexa-backend on a free loopback port,
// measures its idle CPU and memory, then puts it under six pollers (the six
// windows: GET /settings and the health probe in turn, on a fixed schedule,
// each on its own keep-alive connection) plus a wrk load on GET /settings,
// together near 1,000 requests a second, and reports the latency percentiles;
// last, with a month of request rows in its store, the pages' poll mix at
// 1,000 requests a second and the service's CPU under it.
//
//   service_bench --backend PATH --out FILE [--seconds N] [--idle-seconds N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/backend_process.hpp"
#include "bench/child.hpp"
#include "bench/paced_load.hpp"
#include "bench/poll_mix.hpp"
#include "bench/proc_tree.hpp"
#include "bench/report.hpp"
#include "bench/request_rows.hpp"
#include "support/health_wait.hpp"
#include "support/http_client.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPollers = 6;
constexpr auto kPollInterval = 25ms;  // 40 requests a second per poller
constexpr int kWrkConnections = 8;
constexpr int kWrkDelayMs = 9;  // about 100 requests a second per connection
// Six pollers at 40 requests a second make 240, and eight wrk connections at about 100 make 800,
// so the plan slightly exceeds this rate. It serves as the yardstick for the note on a lighter
// load, not as a target row.
constexpr double kTargetRate = 1000;
constexpr int kMixRows = 10000;  // a month of a moderate user's proxied calls

using bench::arg;

using bench::free_loopback_port;

// 64 hex digits, 256 bits, drawn from the system's random source, so each run has a token of its
// own.
std::string random_token() {
    std::random_device device;
    std::string token;
    const char* hex = "0123456789abcdef";
    for (int i = 0; i < 64; ++i) token += hex[device() % 16];
    return token;
}

// What a client needs to reach the service: the port and the token, which is handed to the backend
// in its environment and sent back in a header with each request.
struct Service {
    std::uint16_t port = 0;
    std::string token;
    vexa::test::HttpHeaders headers() const { return {{"X-Vexa-Local-Token", token}, {"X-Vexa-Mode", "live"}}; }
};

// One poller's results. Its thread alone writes them until it is joined, so they need no lock.
struct PollerSamples {
    std::vector<double> settings_ms;
    std::vector<double> health_ms;
    std::size_t errors = 0;
};

// One window's polling: alternately GET /settings and GET /health at a fixed
// pace. Latency runs from the scheduled send time, so a stalled server shows
// up in the figures instead of slowing the schedule down.
void poll(const Service& service, Clock::time_point until, PollerSamples& out) {
    vexa::test::HttpClient client(
        service.port, {.read_timeout = std::chrono::seconds(5), .connection = vexa::test::Connection::KeepAlive});
    const auto headers = service.headers();
    auto next = Clock::now();
    for (std::size_t i = 0; next < until; ++i, next += kPollInterval) {
        // After a slow answer the next time has already passed, so the sleep returns at once and
        // the poller catches up.
        std::this_thread::sleep_until(next);
        // Even turns go to /settings and odd ones to /health, so at 25 ms a turn each endpoint
        // gets 20 requests a second from a poller.
        const bool settings = i % 2 == 0;
        const auto answer = client.get(settings ? "/settings" : "/health", headers);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - next).count();
        if (!answer || answer->status != 200) {
            // A failed request is counted but adds no latency, so a quick error cannot improve the
            // percentiles.
            ++out.errors;
            continue;
        }
        (settings ? out.settings_ms : out.health_ms).push_back(ms);
    }
}

// The Lua script that drives wrk. Its delay() holds back each request by a number of milliseconds,
// which sets the pace, and its done() prints the totals as one line of JSON with times in
// microseconds. main looks for the last '{' in the output, so this object has to stay flat and be
// the last thing printed.
std::string wrk_script(const Service& service) {
    return "wrk.method = 'GET'\n"
           "wrk.headers['Host'] = '127.0.0.1:" +
           std::to_string(service.port) +
           "'\n"
           "wrk.headers['X-Vexa-Local-Token'] = '" +
           service.token +
           "'\n"
           "wrk.headers['X-Vexa-Mode'] = 'live'\n"
           "function delay() return " +
           std::to_string(kWrkDelayMs) +
           " end\n"
           "function done(summary, latency, requests)\n"
           "  local e = summary.errors\n"
           "  io.write(string.format('{\"requests\":%d,\"duration_us\":%d,\"p50_us\":%d,\"p99_us\":%d,"
           "\"max_us\":%d,\"errors\":%d}\\n', summary.requests, summary.duration, latency:percentile(50),"
           " latency:percentile(99), latency.max, e.connect + e.read + e.write + e.status + e.timeout))\n"
           "end\n";
}

double mib(std::uint64_t kib) { return static_cast<double>(kib) / 1024.0; }

// The one-minute load average: other work on the machine shows in the tail figures.
double load_average() {
    // If the file cannot be read the load average is reported as 0.
    std::ifstream in("/proc/loadavg");
    double one = 0;
    in >> one;
    return one;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string backend = arg(argc, argv, "--backend");
    const std::string out = arg(argc, argv, "--out");
    const int seconds = std::atoi(arg(argc, argv, "--seconds", "15").c_str());
    const int idle_seconds = std::atoi(arg(argc, argv, "--idle-seconds", "10").c_str());
    // atoi turns text that is not a number into 0, so the checks for less than 1 catch it as well.
    if (backend.empty() || out.empty() || seconds < 1 || idle_seconds < 1) {
        std::fprintf(stderr, "usage: service_bench --backend PATH --out FILE [--seconds N] [--idle-seconds N]\n");
        return 2;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "vexa-service-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so `dir` is copied from the
    // pattern afterwards.
    if (!::mkdtemp(pattern.data())) return 1;
    const std::string dir = pattern;
    // Removes the directory on each of the returns below. It is declared before the child
    // processes, and locals are destroyed in reverse order, so the directory outlives the objects
    // that use it.
    struct RemoveDir {
        std::string path;
        ~RemoveDir() { std::filesystem::remove_all(path); }
    } remove_dir{dir};

    Service service{free_loopback_port(), random_token()};
    bench::ChildOptions options;
    options.argv = {backend,     "--bind-host",   "127.0.0.1", "--bind-port", std::to_string(service.port),
                    "--db-path", dir + "/vexa.db"};
    // The runtime and home directories both point into the temporary directory, so what is written
    // there goes away with it and the user's own home stays out of the run.
    options.extra_env = {"VEXA_LOCAL_TOKEN=" + service.token, "VEXA_OWNER_PID=" + std::to_string(::getpid()),
                         "VEXA_RUNTIME_DIR=" + dir, "VEXA_DESKTOP_MODE=1", "HOME=" + dir};
    options.output_file = dir + "/backend.log";
    options.workdir = dir;
    auto child = bench::Child::spawn(options);
    if (!child) {
        std::fprintf(stderr, "service bench: %s\n", child.error().message.c_str());
        return 1;
    }
    // `gone` asks for the child's exit status with a wait of zero, so it can tell that the backend
    // has ended without blocking.
    const vexa::test::HealthWait wait{
        .limit = 20s, .pause = 20ms, .gone = [&] { return child->wait(0ms).has_value(); }, .pid = child->pid()};
    if (!vexa::test::wait_for_health(service.port, wait)) {
        std::fprintf(stderr, "service bench: vexa-backend did not become healthy\n");
        return 1;
    }
    {
        // A healthy answer does not show that the token and mode headers are accepted, so one
        // request tries them before anything is measured. The block closes this client before the
        // idle phase begins.
        vexa::test::HttpClient client(service.port);
        const auto first = client.get("/settings", service.headers());
        if (!first || first->status != 200) {
            std::fprintf(stderr, "service bench: GET /settings answered %d\n", first ? first->status : 0);
            return 1;
        }
    }
    const pid_t pid = child->pid();

    // Idle: nothing talks to the service.
    std::this_thread::sleep_for(2s);
    // Read after two quiet seconds, so work left over from the start has time to settle.
    const auto idle_rss = bench::status_kib(pid, "VmRSS").value_or(0);
    const auto ticks_before = bench::cpu_ticks(pid).value_or(0);
    const auto idle_start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
    const auto ticks_after = bench::cpu_ticks(pid).value_or(0);
    const double idle_wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
    // Percent of one core. Ticks are coarse: at 100 a second, one tick in 10 s is already 0.1 %,
    // and the limit of 0.5 % is five ticks. A longer idle phase gives a finer figure.
    const double idle_cpu_percent = 100.0 * static_cast<double>(ticks_after - ticks_before) /
                                    static_cast<double>(bench::ticks_per_second()) / idle_wall;

    // Load: wrk in the background, six pollers in the foreground.
    const std::string script_path = dir + "/load.lua";
    {
        // The block closes the file, which flushes the script to it before wrk is started.
        std::ofstream script(script_path);
        script << wrk_script(service);
    }
    // The script contains the token, so access is limited to the owner.
    std::filesystem::permissions(script_path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    bench::ChildOptions wrk_options;
    // wrk starts half a second before the pollers and runs one second longer than they do, so it
    // covers their whole window: with 15 s of polling it runs for 16 s and ends about 0.5 s after
    // them.
    wrk_options.argv = {"wrk",
                        "-t2",
                        "-c" + std::to_string(kWrkConnections),
                        "-d" + std::to_string(seconds + 1) + "s",
                        "-s",
                        script_path,
                        "http://127.0.0.1:" + std::to_string(service.port) + "/settings"};
    auto wrk = bench::Child::spawn(wrk_options);
    if (!wrk) {
        std::fprintf(stderr, "service bench: %s\n", wrk.error().message.c_str());
        return 1;
    }
    std::this_thread::sleep_for(500ms);  // let wrk connect before the measured window opens
    const auto ticks_load_before = bench::cpu_ticks(pid).value_or(0);
    const auto load_start = Clock::now();
    bench::WakeProbe probe;
    // Created at full size because each thread keeps a reference to its element; growing the
    // vector later could move the elements away from under them.
    std::vector<PollerSamples> samples(kPollers);
    std::vector<std::thread> pollers;
    // std::thread copies its arguments, so the service and the samples are wrapped as references;
    // the threads share one end time.
    for (auto& s : samples)
        pollers.emplace_back(poll, std::cref(service), load_start + std::chrono::seconds(seconds), std::ref(s));
    for (auto& t : pollers) t.join();
    // Taken right after the join, before the probe is stopped and wrk's output is read, so the
    // rates and the CPU share below are not diluted by that waiting.
    const double load_wall = std::chrono::duration<double>(Clock::now() - load_start).count();
    const double late = probe.stop_p99_ms();
    const auto ticks_load_after = bench::cpu_ticks(pid).value_or(0);
    // Collected after the closing tick count, because wrk is still running when the pollers
    // finish.
    const std::string wrk_text = wrk->read_output(30s);
    const auto wrk_status = wrk->wait(10s);
    const auto load_rss = bench::status_kib(pid, "VmRSS").value_or(0);
    const auto peak_rss = bench::status_kib(pid, "VmHWM").value_or(0);

    // wrk prints its own summary before the JSON, so parsing starts at the last '{'. Without one,
    // rfind gives npos, the min turns that into the text's length and the empty remainder is
    // parsed. With exceptions turned off, bad input yields a discarded value, which the next check
    // catches.
    const json wrk_result =
        json::parse(wrk_text.substr(std::min(wrk_text.rfind('{'), wrk_text.size())), nullptr, false);
    // A timeout, a death by signal, a non-zero exit code and unusable output all end the run,
    // since the rates and error totals below need wrk's numbers.
    if (!wrk_status || !WIFEXITED(*wrk_status) || WEXITSTATUS(*wrk_status) != 0 || wrk_result.is_discarded() ||
        !wrk_result.is_object()) {
        std::fprintf(stderr, "service bench: wrk did not report:\n%s\n", wrk_text.c_str());
        return 1;
    }

    PollerSamples all;
    // The raw samples are pooled before a percentile is taken, because percentiles of single
    // pollers cannot be combined into one for the group.
    for (const auto& s : samples) {
        all.settings_ms.insert(all.settings_ms.end(), s.settings_ms.begin(), s.settings_ms.end());
        all.health_ms.insert(all.health_ms.end(), s.health_ms.begin(), s.health_ms.end());
        all.errors += s.errors;
    }
    // Failed requests count here too, as they were part of the load the service received.
    const double poller_rate =
        static_cast<double>(all.settings_ms.size() + all.health_ms.size() + all.errors) / load_wall;
    // Uses wrk's own duration, as it runs longer than the pollers: 12,800 requests in 16,000,000
    // us are 800 a second.
    const double wrk_rate = wrk_result["requests"].get<double>() / (wrk_result["duration_us"].get<double>() / 1e6);
    const double errors = static_cast<double>(all.errors) + wrk_result["errors"].get<double>();
    // The same formula as for the idle phase, over the pollers' window; the ticks include the
    // service's work for wrk.
    const double load_cpu_percent = 100.0 * static_cast<double>(ticks_load_after - ticks_load_before) /
                                    static_cast<double>(bench::ticks_per_second()) / load_wall;

    bench::Report report("local service (vexa-backend) on loopback: six pollers plus wrk");
    report.add(bench::figure("request rate, all clients", poller_rate + wrk_rate, "req/s"));
    report.add(bench::at_most("failed requests", errors, "", 0));
    report.add(bench::figure("GET /settings p50 (pollers)", bench::median(all.settings_ms), "ms"));
    // This limit lets a value of exactly 1 ms pass, while the rows with the last argument true
    // need to be below theirs.
    report.add(bench::at_most("GET /settings p99 (pollers)", bench::percentile(all.settings_ms, 99), "ms", 1));
    report.add(bench::figure("GET /health p50 (pollers)", bench::median(all.health_ms), "ms"));
    report.add(bench::at_most("GET /health p99 (pollers)", bench::percentile(all.health_ms, 99), "ms", 2, true));
    report.add(bench::figure("GET /settings p50 (wrk)", wrk_result["p50_us"].get<double>() / 1000, "ms"));
    report.add(bench::at_most("GET /settings p99 (wrk)", wrk_result["p99_us"].get<double>() / 1000, "ms", 2, true));
    report.add(bench::at_most("idle CPU", idle_cpu_percent, "% core", 0.5, true));
    report.add(bench::figure("CPU under load", load_cpu_percent, "% core"));
    report.add(bench::figure("idle RSS", mib(idle_rss), "MiB"));
    // VmHWM is the highest resident size since the process started, so it also covers the
    // start-up. The size right after the load goes into the details.
    report.add(bench::figure("RSS after load (peak)", mib(peak_rss), "MiB"));
    report.add(bench::figure("machine load average (1 min)", load_average(), ""));
    report.add(bench::figure("a sleeping thread's wake-up lateness p99 (under load)", late, "ms"));
    report.note("poller latency runs from each request's scheduled time, so queueing behind a slow answer counts");
    report.note(std::to_string(kPollers) + " pollers at " + std::to_string(1000 / kPollInterval.count()) +
                " req/s each, wrk " + std::to_string(kWrkConnections) + " connections; " + std::to_string(seconds) +
                " s under load, " + std::to_string(idle_seconds) + " s idle");
    // Below 900 requests a second the report says so, because percentiles from a lighter load look
    // better than those at the intended rate.
    if (poller_rate + wrk_rate < 0.9 * kTargetRate)
        report.note("the load stayed below 1,000 req/s, so the p99 figures were taken at a lighter load");
    // This assignment replaces the whole details object, so a key set earlier through extra()
    // would be lost.
    report.extra() = json{{"port", service.port},
                          {"load_seconds", load_wall},
                          {"poller_rate", poller_rate},
                          {"wrk_rate", wrk_rate},
                          {"wrk", wrk_result},
                          {"settings_samples", all.settings_ms.size()},
                          {"health_samples", all.health_ms.size()},
                          {"idle_cpu_percent", idle_cpu_percent},
                          {"idle_rss_kib", idle_rss},
                          {"rss_after_load_kib", load_rss},
                          {"peak_rss_kib", peak_rss}};

    // The rows go into the database file of the running service, after the first load, so the
    // figures above were taken without them and the mix below runs with them.
    if (!bench::fill_request_rows(dir + "/vexa.db", kMixRows, 30)) {
        std::fprintf(stderr, "service bench: could not write the request rows\n");
        return 1;
    }
    // Adds its rows to the same report. If not one request succeeded there is nothing to compare,
    // and the run ends before anything is printed or written.
    if (!bench::report_poll_mix(report, pid, service.port, service.headers(),
                                "over " + std::to_string(kMixRows) + " rows")) {
        std::fprintf(stderr, "service bench: no poll of the mix succeeded\n");
        return 1;
    }
    // Printed before the file is written, so the figures are still on the terminal when the output
    // path turns out to be unusable.
    report.print();
    child->stop();
    if (!report.write(out)) {
        std::fprintf(stderr, "service bench: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
