// The metering benchmark of vexa-backend, three parts in one run:
//  - proxy overhead: the same chat call at 1,000 requests a second, straight
//    to a fake provider on loopback and through the capture proxy (which
//    admits, forwards, reads usage and stores a row), in the same run;
//  - GET /stats (and the other statistics) over 1,000,000 stored rows,
//    written straight into a temporary database;
//  - GET /agents/usage over 1 GB of agent usage files in a temporary folder
//    (removed afterwards): the first read, a cached read, a read after a push.
//
//   service_metering_bench --backend PATH --out FILE [--proxy-seconds N] [--rows N] [--agent-mib N]
#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <random>
#include <sqlite3.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/backend_process.hpp"
#include "bench/child.hpp"
#include "bench/report.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr double kRate = 1000;  // requests a second, over all senders
constexpr int kSenders = 8;

using bench::arg;

using bench::Backend;
using bench::TempDir;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- proxy overhead ---------------------------------------------------------

const std::string kChatAnswer =
    json{{"id", "c1"}, {"object", "chat.completion"}, {"model", "gpt-4o"},
         {"choices", json::array({{{"index", 0}, {"message", {{"role", "assistant"}, {"content", "ok"}}}}})},
         {"usage", {{"prompt_tokens", 12}, {"completion_tokens", 3}}}}
        .dump();
const std::string kChatBody =
    json{{"model", "gpt-4o"}, {"max_tokens", 16}, {"messages", json::array({{{"role", "user"}, {"content", "hello"}}})}}.dump();

struct LoadResult {
    std::vector<double> ms;
    std::size_t errors = 0;
    double seconds = 0;
};

// kSenders keep-alive connections share the rate on a fixed schedule; each
// sample runs from the scheduled send time, so a stall shows in the tail.
LoadResult paced_load(std::uint16_t port, const std::string& path, const httplib::Headers& headers, double seconds) {
    std::vector<LoadResult> parts(kSenders);
    std::vector<std::thread> threads;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kSenders / kRate));
    const auto start = Clock::now() + 20ms;
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (int s = 0; s < kSenders; ++s) {
        threads.emplace_back([&, s] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);  // as provider SDKs do
            c.set_read_timeout(5, 0);
            auto next = start + interval * s / kSenders;
            for (; next < until; next += interval) {
                std::this_thread::sleep_until(next);
                auto r = c.Post(path, headers, kChatBody, "application/json");
                if (!r || r->status != 200) {
                    ++parts[s].errors;
                    continue;
                }
                parts[s].ms.push_back(ms_since(next));
            }
        });
    }
    for (auto& t : threads) t.join();
    LoadResult all;
    for (auto& p : parts) {
        all.ms.insert(all.ms.end(), p.ms.begin(), p.ms.end());
        all.errors += p.errors;
    }
    all.seconds = seconds;
    return all;
}

bool proxy_overhead(bench::Report& report, const std::string& binary, double seconds) {
    httplib::Server fake;
    fake.set_tcp_nodelay(true);
    fake.Post("/v1/chat/completions", [](const httplib::Request&, httplib::Response& res) { res.set_content(kChatAnswer, "application/json"); });
    const int fake_port = fake.bind_to_any_port("127.0.0.1");
    bench::ServedInBackground served(fake);

    TempDir dir("vexa-metering-bench");
    Backend backend;
    if (dir.path.empty() ||
        !backend.start(binary, dir.path, {{"proxy_upstreams", {{"openai", "http://127.0.0.1:" + std::to_string(fake_port) + "/v1"}}}})) {
        std::fprintf(stderr, "metering bench: vexa-backend did not start\n");
        return false;
    }
    const httplib::Headers caller = {{"Authorization", "Bearer sk-bench-caller"}};
    const auto fport = static_cast<std::uint16_t>(fake_port);
    // Warm both paths (connections, first statements, page cache).
    paced_load(fport, "/v1/chat/completions", caller, 1);
    paced_load(backend.port, "/proxy/openai/v1/chat/completions", caller, 1);
    LoadResult direct = paced_load(fport, "/v1/chat/completions", caller, seconds);
    LoadResult proxied = paced_load(backend.port, "/proxy/openai/v1/chat/completions", caller, seconds);
    if (direct.ms.empty() || proxied.ms.empty()) {
        std::fprintf(stderr, "metering bench: no successful calls (direct errors %zu, proxied errors %zu)\n", direct.errors, proxied.errors);
        return false;
    }
    const double d50 = bench::median(direct.ms), d99 = bench::percentile(direct.ms, 99);
    const double p50 = bench::median(proxied.ms), p99 = bench::percentile(proxied.ms, 99);
    report.add(bench::figure("direct call p50", d50, "ms"));
    report.add(bench::figure("direct call p99", d99, "ms"));
    report.add(bench::figure("proxied call p50", p50, "ms"));
    report.add(bench::figure("proxied call p99", p99, "ms"));
    report.add(bench::at_most("proxy added latency p50", p50 - d50, "ms", 0.5, true));
    report.add(bench::at_most("proxy added latency p99", p99 - d99, "ms", 2, true));
    report.add(bench::figure("proxied rate", static_cast<double>(proxied.ms.size() + proxied.errors) / proxied.seconds, "req/s"));
    report.add(bench::figure("proxied errors", static_cast<double>(proxied.errors + direct.errors), ""));
    report.extra()["proxy"] = {{"direct_samples", direct.ms.size()}, {"proxied_samples", proxied.ms.size()}, {"rate_target", kRate}};
    return true;
}

// ---- statistics over a million rows ----------------------------------------

bool fill_rows(const std::string& db_path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(db_path.c_str(), &db) != SQLITE_OK) return false;
    sqlite3_busy_timeout(db, 5000);
    const char* providers[] = {"openai", "anthropic", "google", "xai", "mistral", "deepseek"};
    const char* models[][3] = {{"gpt-4o", "gpt-4o-mini", "gpt-5-4"},          {"claude-sonnet-4-5", "claude-haiku-4-5", "claude-opus-4-6"},
                               {"gemini-2-5-flash", "gemini-2-5-pro", "x"}, {"grok-4", "grok-3", "grok-3-mini"},
                               {"mistral-large-3", "codestral", "x"},      {"deepseek-v4", "deepseek-chat", "x"}};
    const char* projects[] = {"", "", "alpha", "beta", "gamma", "delta"};
    const char* endpoints[] = {"chat", "responses", "messages", "embeddings"};
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_prepare_v2(db,
                                 "INSERT INTO requests (mode, ts_ms, provider, model, model_key, project, endpoint, input_tokens,"
                                 " output_tokens, cached_tokens, latency_ms, status, cost_micros, capture_method, streamed)"
                                 " VALUES ('live', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'proxy_request', ?)",
                                 -1, &st, nullptr) == SQLITE_OK;
    std::mt19937_64 rng(7);
    const auto now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::int64_t span = 35LL * 86400 * 1000;  // a little past the 30-day window
    for (int i = 0; ok && i < rows; ++i) {
        int p = static_cast<int>(rng() % 6);
        const char* model = models[p][rng() % 3];
        std::int64_t in = static_cast<std::int64_t>(rng() % 4000), out = static_cast<std::int64_t>(rng() % 1500);
        bool unknown = rng() % 50 == 0;
        sqlite3_bind_int64(st, 1, now_ms - static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(span)));
        sqlite3_bind_text(st, 2, providers[p], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, model, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 4, model, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 5, projects[rng() % 6], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 6, endpoints[rng() % 4], -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 7, in);
        sqlite3_bind_int64(st, 8, out);
        sqlite3_bind_int64(st, 9, in / 5);
        sqlite3_bind_int64(st, 10, static_cast<std::int64_t>(200 + rng() % 3000));
        sqlite3_bind_int(st, 11, rng() % 40 == 0 ? 429 : 200);
        if (unknown) sqlite3_bind_null(st, 12);
        else sqlite3_bind_int64(st, 12, in * 3 + out * 15);
        sqlite3_bind_int(st, 13, static_cast<int>(rng() % 2));
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Up to `count` sequential requests, stopping early once `budget` has passed
// (a slow answer still gives its samples, and the run stays bounded).
std::vector<double> timed_gets(const Backend& b, const std::string& path, int count, std::size_t& errors,
                               std::chrono::seconds budget = 20s) {
    const auto until = Clock::now() + budget;
    httplib::Client c("127.0.0.1", b.port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(30, 0);
    std::vector<double> out;
    for (int i = 0; i < count && Clock::now() < until; ++i) {
        auto t = Clock::now();
        auto r = c.Get(path, b.headers());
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
    if (!fill_rows(backend.db_path, rows)) {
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
    report.add(bench::at_most("GET /stats p99", bench::percentile(stats, 99), "ms", 5, true));
    for (const char* path : {"/stats/spending?source=live", "/stats/providers?source=live", "/stats/burn_rate?source=live",
                             "/stats/web_limits?source=live", "/intelligence/runway?source=live", "/replay/recent?count=80"}) {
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
bool write_usage_file(const std::string& path, std::uint64_t bytes, const std::string& report_line, const std::string& filler) {
    std::ofstream out(path, std::ios::binary);
    std::string block;
    while (block.size() < (1u << 20)) block += filler + "\n" + filler + "\n" + filler + "\n" + report_line + "\n";
    for (std::uint64_t written = 0; written < bytes && out; written += block.size()) out.write(block.data(), static_cast<std::streamsize>(block.size()));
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
    const std::string claude_report = R"({"five_hour":{"used_percent":30,"resets_at":1767390000},"seven_day":{"used_percent":55,"resets_at":1767900000}})";
    const std::string claude_filler = R"({"session":"s1","note":")" + std::string(300, 'y') + R"("})";
    auto t = Clock::now();
    // Older rollout files are only looked at, never read; the newest one and
    // the Claude Code push file are read whole.
    const std::uint64_t older = total_bytes / 8;
    bool written = write_usage_file(sessions + "/rollout-2026-01-01T09-00-00-old.jsonl", older, codex_report, codex_filler) &&
                   write_usage_file(sessions + "/rollout-2026-01-02T10-00-00-new.jsonl", (total_bytes - older) / 2, codex_report, codex_filler) &&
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
    if (!backend.start(binary, dir.path,
                       {{"agent_usage", {{"codex_sessions_dir", dir.path + "/codex/sessions"}, {"claude_code_usage_file", claude}}}})) {
        std::fprintf(stderr, "metering bench: vexa-backend did not start\n");
        return false;
    }
    std::size_t errors = 0;
    auto first = timed_gets(backend, "/agents/usage", 1, errors, 60s);
    auto cached = timed_gets(backend, "/agents/usage", 20, errors);
    std::ofstream(claude, std::ios::app) << claude_report << "\n";
    auto pushed = timed_gets(backend, "/agents/usage", 1, errors, 60s);
    if (first.empty() || cached.empty() || pushed.empty()) return false;
    report.add(bench::at_most("GET /agents/usage first read", first[0] / 1000, "s", 10));
    report.add(bench::at_most("GET /agents/usage after a push", pushed[0] / 1000, "s", 10));
    report.add(bench::figure("GET /agents/usage cached p50", bench::median(cached), "ms"));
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
        std::fprintf(stderr, "usage: service_metering_bench --backend PATH --out FILE [--proxy-seconds N] [--rows N] [--agent-mib N]\n");
        return 2;
    }
    bench::Report report("vexa-backend metering");
    std::fprintf(stderr, "metering bench: proxy overhead\n");
    bool ok = proxy_overhead(report, backend, proxy_seconds);
    std::fprintf(stderr, "metering bench: statistics over %d rows\n", rows);
    ok = stats_over_rows(report, backend, rows) && ok;
    std::fprintf(stderr, "metering bench: agent usage over %llu MiB\n", static_cast<unsigned long long>(agent_bytes >> 20));
    ok = agent_usage(report, backend, agent_bytes) && ok;
    report.note("Warm page cache: the usage files were just written. Other work on the machine shows in the tail figures.");
    report.print();
    if (!report.write(out)) return 1;
    return ok ? 0 : 1;
}
