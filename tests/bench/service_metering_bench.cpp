// The metering benchmark of vexa-backend, three parts in one run:
//  - proxy overhead: the same chat call at 1,000 requests a second, straight
//    to a fake provider on loopback and through the capture proxy (which
//    admits, forwards, reads usage and stores a row), in the same run, and
//    a burst of 5,000 proxied requests a second;
//  - GET /stats (and the other statistics) over 1,000,000 stored rows,
//    written straight into a temporary database, and the pages' poll mix
//    over them;
//  - GET /agents/usage over 1 GB of agent usage files in a temporary folder
//    (removed afterwards): the first read, a cached read, a read after a push.
//
//   service_metering_bench --backend PATH --out FILE [--proxy-seconds N] [--rows N] [--agent-mib N]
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
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/backend_process.hpp"
#include "bench/child.hpp"
#include "bench/paced_load.hpp"
#include "bench/poll_mix.hpp"
#include "bench/report.hpp"
#include "bench/request_rows.hpp"
#include "support/http_client.hpp"
#include "support/http_peer.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kRate = 1000;  // requests a second, over all senders
constexpr int kSenders = 8;
constexpr double kBurstRate = 5000;
constexpr double kBurstSeconds = 10;
constexpr int kBurstSenders = 32;  // each waits on its answer before the next call

using bench::arg;

using bench::Backend;
using bench::TempDir;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- proxy overhead ---------------------------------------------------------

const std::string kChatAnswer =
    json{{"id", "c1"},
         {"object", "chat.completion"},
         {"model", "gpt-4o"},
         {"choices", json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "ok"}}}}})},
         {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 3}}}}
        .dump();
const std::string kChatBody =
    json{{"model", "gpt-4o"}, {"max_tokens", 16}, {"messages", json::array({{{"role", "user"}, {"content", "hello"}}})}}
        .dump();

// The same chat call, `rate` requests a second over `senders` connections.
bench::PacedResult chat_load(std::uint16_t port, const std::string& path, const vexa::test::HttpHeaders& headers,
                             double seconds, double rate = kRate, int senders = kSenders) {
    return bench::paced_load(port, headers, {{"POST", path, kChatBody}}, {rate, senders, seconds});
}

bool proxy_overhead(bench::Report& report, const std::string& binary, double seconds) {
    // A thread for each connection, as many as the proxy keeps open (a
    // provider's server has no bound that would queue calls behind idle ones).
    vexa::test::HttpPeer fake;
    fake.post("/v1/chat/completions", [](const vexa::test::PeerRequest&, vexa::test::PeerAnswer& res) {
        res.set_body(kChatAnswer, "application/json");
    });
    if (auto started = fake.start(); !started) {
        std::fprintf(stderr, "metering bench: the fake provider did not start: %s\n", started.error().message.c_str());
        return false;
    }
    const int fake_port = fake.port();

    TempDir dir("vexa-metering-bench");
    Backend backend;
    if (dir.path.empty() ||
        !backend.start(binary, dir.path,
                       {{"proxy_upstreams", {{"openai", "http://127.0.0.1:" + std::to_string(fake_port) + "/v1"}}}})) {
        std::fprintf(stderr, "metering bench: vexa-backend did not start\n");
        return false;
    }
    const vexa::test::HttpHeaders caller = {{"Authorization", "Bearer sk-bench-caller"}};
    const auto fport = static_cast<std::uint16_t>(fake_port);
    // Warm both paths (connections, first statements, page cache).
    chat_load(fport, "/v1/chat/completions", caller, 1);
    chat_load(backend.port, "/proxy/openai/v1/chat/completions", caller, 1);
    auto direct = chat_load(fport, "/v1/chat/completions", caller, seconds);
    bench::WakeProbe probe;
    auto proxied = chat_load(backend.port, "/proxy/openai/v1/chat/completions", caller, seconds);
    const double late = probe.stop_p99_ms();
    if (direct.ms[0].empty() || proxied.ms[0].empty()) {
        std::fprintf(stderr, "metering bench: no successful calls (direct errors %zu, proxied errors %zu)\n",
                     direct.errors, proxied.errors);
        return false;
    }
    const double d50 = bench::median(direct.ms[0]), d99 = bench::percentile(direct.ms[0], 99);
    const double p50 = bench::median(proxied.ms[0]), p99 = bench::percentile(proxied.ms[0], 99);
    report.add(bench::figure("direct call p50", d50, "ms"));
    report.add(bench::figure("direct call p99", d99, "ms"));
    report.add(bench::figure("proxied call p50", p50, "ms"));
    report.add(bench::figure("proxied call p99", p99, "ms"));
    report.add(bench::at_most("proxy added latency p50", p50 - d50, "ms", 0.2));
    report.add(bench::at_most("proxy added latency p99", p99 - d99, "ms", 1));
    report.add(bench::figure("proxied rate", static_cast<double>(proxied.sent()) / proxied.seconds, "req/s"));
    report.add(bench::figure("a sleeping thread's wake-up lateness p99 (proxied run)", late, "ms"));
    report.add(bench::figure("proxied errors", static_cast<double>(proxied.errors + direct.errors), ""));
    // A burst well past what one user's tools send: every call must still be answered.
    auto burst =
        chat_load(backend.port, "/proxy/openai/v1/chat/completions", caller, kBurstSeconds, kBurstRate, kBurstSenders);
    const double burst_rate = static_cast<double>(burst.sent()) / burst.seconds;
    report.add(bench::at_least("proxied burst rate (" + std::to_string(static_cast<int>(kBurstSeconds)) + " s)",
                               burst_rate, "req/s", 0.95 * kBurstRate));
    report.add(bench::at_most("proxied burst errors", static_cast<double>(burst.errors), "", 0));
    if (!burst.ms[0].empty()) report.add(bench::figure("proxied burst p99", bench::percentile(burst.ms[0], 99), "ms"));
    if (burst_rate < 0.95 * kBurstRate)
        report.note("the burst fell short of its rate: its calls waited on slow answers");
    report.extra()["proxy"] = {{"direct_samples", direct.ms[0].size()},
                               {"proxied_samples", proxied.ms[0].size()},
                               {"rate_target", kRate},
                               {"burst_samples", burst.ms[0].size()},
                               {"burst_rate", burst_rate}};
    return true;
}

// ---- statistics over a million rows ----------------------------------------

// Up to `count` sequential requests, stopping early once `budget` has passed
// (a slow answer still gives its samples, and the run stays bounded).
std::vector<double> timed_gets(const Backend& b, const std::string& path, int count, std::size_t& errors,
                               std::chrono::seconds budget = 20s) {
    const auto until = Clock::now() + budget;
    vexa::test::HttpClient c(
        b.port, {.read_timeout = std::chrono::seconds(30), .connection = vexa::test::Connection::KeepAlive});
    std::vector<double> out;
    for (int i = 0; i < count && Clock::now() < until; ++i) {
        auto t = Clock::now();
        auto r = c.get(path, b.headers());
        double ms = ms_since(t);
        if (!r || r->status != 200) ++errors;
        else out.push_back(ms);
    }
    return out;
}

bool stats_over_rows(bench::Report& report, const std::string& binary, int rows) {
    TempDir dir("vexa-metering-bench");
    Backend backend;
    if (dir.path.empty() || !backend.start(binary, dir.path, json::object())) {
        std::fprintf(stderr, "metering bench: vexa-backend did not start\n");
        return false;
    }
    auto t = Clock::now();
    if (!bench::fill_request_rows(backend.db_path, rows, 35)) {  // a little past the 30-day window
        std::fprintf(stderr, "metering bench: could not write the rows\n");
        return false;
    }
    report.add(bench::figure("rows written straight into the store", rows, ""));
    report.extra()["stats"]["fill_seconds"] = ms_since(t) / 1000;
    std::size_t errors = 0;
    timed_gets(backend, "/stats?source=live", 3, errors, 10s);  // warm the page cache
    auto stats = timed_gets(backend, "/stats?source=live", 200, errors);
    if (stats.empty()) return false;
    report.add(bench::figure("GET /stats samples", static_cast<double>(stats.size()), ""));
    report.add(bench::figure("GET /stats p50", bench::median(stats), "ms"));
    report.add(bench::at_most("GET /stats p99", bench::percentile(stats, 99), "ms", 2));
    timed_gets(backend, "/stats/spending?source=live", 3, errors, 10s);
    auto spending = timed_gets(backend, "/stats/spending?source=live", 200, errors);
    if (spending.empty()) return false;
    report.add(bench::figure("GET /stats/spending p50", bench::median(spending), "ms"));
    report.add(bench::at_most("GET /stats/spending p99", bench::percentile(spending, 99), "ms", 5));
    bench::report_poll_mix(report, backend.child->pid(), backend.port, backend.headers(),
                           "over " + std::to_string(rows) + " rows");
    for (const char* path :
         {"/stats/providers?source=live", "/stats/burn_rate?source=live", "/stats/web_limits?source=live",
          "/intelligence/runway?source=live", "/replay/recent?count=80"}) {
        timed_gets(backend, path, 2, errors, 5s);
        auto s = timed_gets(backend, path, 30, errors, 5s);
        if (!s.empty()) report.add(bench::figure(std::string("GET ") + path + " p99", bench::percentile(s, 99), "ms"));
    }
    report.add(bench::figure("statistics errors", static_cast<double>(errors), ""));
    return true;
}

// ---- agent usage over 1 GB --------------------------------------------------

// Writes `bytes` of rollout-like lines: mostly conversation items, with a
// rate-limit report every few lines, the last one saying `last_percent`.
bool write_usage_file(const std::string& path, std::uint64_t bytes, const std::string& report_line,
                      const std::string& filler) {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() < (1u << 20)) block += filler + "\n" + filler + "\n" + filler + "\n" + report_line + "\n";
    for (std::uint64_t written = 0; written < bytes && out; written += block.size())
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    out << report_line << "\n";
    return static_cast<bool>(out);
}

bool agent_usage(bench::Report& report, const std::string& binary, std::uint64_t total_bytes) {
    TempDir dir("vexa-metering-bench");
    if (dir.path.empty()) return false;
    const std::string sessions = dir.path + "/codex/sessions/2026/01/02";
    fs::create_directories(sessions);
    const std::string claude = dir.path + "/claude-usage.jsonl";
    const std::string codex_report =
        R"({"timestamp":"2026-01-02T10:01:00.000Z","type":"event_msg","payload":{"type":"token_count","info":{"total_token_usage":{"input_tokens":120000,"output_tokens":4000}},"rate_limits":{"primary":{"used_percent":12.5,"window_minutes":300,"resets_in_seconds":600},"secondary":{"used_percent":40,"window_minutes":10080,"resets_at":1767400000}}}})";
    const std::string codex_filler =
        R"({"timestamp":"2026-01-02T10:00:59.000Z","type":"response_item","payload":{"type":"message","role":"assistant","content":[{"type":"output_text","text":")" +
        std::string(400, 'x') + R"("}]}})";
    const std::string claude_report =
        R"({"five_hour":{"used_percent":30,"resets_at":1767390000},"seven_day":{"used_percent":55,"resets_at":1767900000}})";
    const std::string claude_filler = R"({"session":"s1","note":")" + std::string(300, 'y') + R"("})";
    auto t = Clock::now();
    // Older rollout files are only looked at, never read; the newest one and
    // the Claude Code push file are read from their ends back to their last
    // usable line.
    const std::uint64_t older = total_bytes / 8;
    bool written =
        write_usage_file(sessions + "/rollout-2026-01-01T09-00-00-old.jsonl", older, codex_report, codex_filler) &&
        write_usage_file(sessions + "/rollout-2026-01-02T10-00-00-new.jsonl", (total_bytes - older) / 2, codex_report,
                         codex_filler) &&
        write_usage_file(claude, (total_bytes - older) / 2, claude_report, claude_filler);
    if (!written) {
        std::fprintf(stderr, "metering bench: could not write the usage files\n");
        return false;
    }
    std::uint64_t on_disk = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir.path))
        if (e.is_regular_file()) on_disk += e.file_size();
    report.extra()["agents"] = {{"bytes", on_disk}, {"write_seconds", ms_since(t) / 1000}};
    report.add(bench::figure("agent usage files", static_cast<double>(on_disk) / (1 << 20), "MiB"));

    Backend backend;
    if (!backend.start(
            binary, dir.path,
            {{"agent_usage",
              {{"codex_sessions_dir", dir.path + "/codex/sessions"}, {"claude_code_usage_file", claude}}}})) {
        std::fprintf(stderr, "metering bench: vexa-backend did not start\n");
        return false;
    }
    std::size_t errors = 0;
    auto first = timed_gets(backend, "/agents/usage", 1, errors, 60s);
    auto cached = timed_gets(backend, "/agents/usage", 20, errors);
    std::ofstream(claude, std::ios::app) << claude_report << "\n";
    auto pushed = timed_gets(backend, "/agents/usage", 1, errors, 60s);
    if (first.empty() || cached.empty() || pushed.empty()) return false;
    report.add(bench::at_most("GET /agents/usage first read", first[0] / 1000, "s", 1));
    report.add(bench::at_most("GET /agents/usage after a push", pushed[0] / 1000, "s", 1));
    report.add(bench::figure("GET /agents/usage cached p50", bench::median(cached), "ms"));
    // Months of sessions: several rollout files a day in Codex's dated
    // folders, each of them looked at by a poll that walks the folder.
    constexpr int kOlderDays = 240, kPerDay = 8;
    for (int day = 0; day < kOlderDays; ++day) {
        const std::string folder =
            dir.path + "/codex/sessions/2025/" + std::to_string(1 + day / 28) + "/" + std::to_string(1 + day % 28);
        fs::create_directories(folder);
        for (int i = 0; i < kPerDay; ++i) {
            const std::string file = folder + "/rollout-" + std::to_string(day) + "-" + std::to_string(i) + ".jsonl";
            std::ofstream(file) << codex_filler << "\n";
            fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * (kOlderDays - day)));
        }
    }
    timed_gets(backend, "/agents/usage", 1, errors, 60s);
    auto many = timed_gets(backend, "/agents/usage", 50, errors);
    if (many.empty()) return false;
    report.add(
        bench::figure("GET /agents/usage p50 beside " + std::to_string(kOlderDays * kPerDay) + " older rollout files",
                      bench::median(many), "ms"));
    report.add(bench::figure("agent usage errors", static_cast<double>(errors), ""));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Absolute: the service starts in its own data folder.
    const std::string backend = fs::absolute(arg(argc, argv, "--backend", ".")).string();
    const std::string out = arg(argc, argv, "--out");
    const double proxy_seconds = std::atof(arg(argc, argv, "--proxy-seconds", "8").c_str());
    const int rows = std::atoi(arg(argc, argv, "--rows", "1000000").c_str());
    const std::uint64_t agent_bytes = std::strtoull(arg(argc, argv, "--agent-mib", "1024").c_str(), nullptr, 10) << 20;
    if (arg(argc, argv, "--backend").empty() || out.empty()) {
        std::fprintf(
            stderr,
            "usage: service_metering_bench --backend PATH --out FILE [--proxy-seconds N] [--rows N] [--agent-mib N]\n");
        return 2;
    }
    bench::Report report("vexa-backend metering");
    std::fprintf(stderr, "metering bench: proxy overhead\n");
    bool ok = proxy_overhead(report, backend, proxy_seconds);
    std::fprintf(stderr, "metering bench: statistics over %d rows\n", rows);
    ok = stats_over_rows(report, backend, rows) && ok;
    std::fprintf(stderr, "metering bench: agent usage over %llu MiB\n",
                 static_cast<unsigned long long>(agent_bytes >> 20));
    ok = agent_usage(report, backend, agent_bytes) && ok;
    report.note(
        "Warm page cache: the usage files were just written. Other work on the machine shows in the tail figures.");
    report.print();
    if (!report.write(out)) return 1;
    return ok ? 0 : 1;
}
