// The connection benchmark of vexa-backend, each figure beside its baseline
// from the same run:
//  - a new call (GET /health on a fresh connection) and a page's poll (GET
//    /stats on its kept-alive connection) with 1,000 idle kept-alive
//    connections open, against none;
//  - 500 concurrent one-second streamed chat calls through the capture
//    proxy, against the same calls straight to the fake provider (and a
//    page's poll meanwhile);
//  - GET /health on fresh connections while 2,000 connections trickle their
//    heads in, against none;
//  - a burst of 1,000 connections opened at once: the slowest connect (a
//    dropped SYN costs a second before the client tries again);
//  - the app's own requests (a poll, a settings save, the kill switch) while
//    token-free callers hold 2,000 streamed proxied calls open, then 1,100
//    hand-off long polls, then every upload body they can, against none.
//
//   service_connections_bench --backend PATH --out FILE
#include <fcntl.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/backend_process.hpp"
#include "bench/proc_tree.hpp"
#include "bench/report.hpp"
#include "service/held_streams.hpp"
#include "service/raw_socket.hpp"
#include "support/http_client.hpp"
#include "support/http_peer.hpp"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using vexa::UniqueFd;

// The report labels spell these counts out as text ("1,000 idle", "500 streams", "2,000 slow
// connections"), so a changed constant needs its labels changed too.
constexpr int kIdle = 1000;
constexpr int kSlow = 2000;
constexpr int kStreams = 500;
constexpr int kBurst = 1000;
// With 300 samples about three lie above the 99th percentile, so p99 does not hang on the single
// worst call.
constexpr int kSamples = 300;

// Taken from the steady clock, so a change of the system time during the run cannot bend a figure;
// fractions of a millisecond are kept.
double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

std::string host_line(std::uint16_t port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// GET /health on a fresh connection, sequentially: milliseconds per call.
std::vector<double> new_calls(std::uint16_t port, int count, std::size_t& errors) {
    // The time covers connect, send and the wait for the status. The socket is closed at the end
    // of the loop body, after the sample is stored, so closing it is not counted.
    const std::string probe = "GET /health HTTP/1.1\r\n" + host_line(port) + "Connection: close\r\n\r\n";
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        auto t = Clock::now();
        UniqueFd fd = vexa::test::connect_loopback(port);
        // A failed call adds to errors and leaves no sample. The result can therefore be shorter
        // than count, or empty, which callers check before they take percentiles.
        if (!fd || !vexa::test::send_all(fd.get(), probe) || vexa::test::read_answer_status(fd.get(), 5s) != 200) {
            ++errors;
            continue;
        }
        ms.push_back(ms_since(t));
    }
    return ms;
}

// A page's poll: GET /stats on one kept-alive connection.
std::vector<double> page_polls(const bench::Backend& b, int count, std::size_t& errors) {
    // The client lives outside the loop so that the polls share its connection. Called with a
    // count of 1, as during the proxied streams, this makes a new client and so a new connection
    // for that one poll.
    vexa::test::HttpClient c(
        b.port, {.read_timeout = std::chrono::seconds(10), .connection = vexa::test::Connection::KeepAlive});
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        auto t = Clock::now();
        auto r = c.get("/stats?source=live", b.headers());
        if (!r || r->status != 200) ++errors;
        else ms.push_back(ms_since(t));
    }
    return ms;
}

// Reports both runs side by side and sets the limit on the difference of their p99s, not on the
// loaded figure itself. With p99s of 2 ms and 6 ms, 4 ms is held against a limit of 5. The
// difference is negative when the loaded run was the faster one.
void add_pair(bench::Report& report, const std::string& what, const std::vector<double>& base,
              const std::vector<double>& loaded, const std::string& base_name, const std::string& loaded_name,
              double added_limit_ms) {
    double b99 = bench::percentile(base, 99), l99 = bench::percentile(loaded, 99);
    report.add(bench::figure(what + " p50, " + base_name, bench::median(base), "ms"));
    report.add(bench::figure(what + " p50, " + loaded_name, bench::median(loaded), "ms"));
    report.add(bench::figure(what + " p99, " + base_name, b99, "ms"));
    report.add(bench::figure(what + " p99, " + loaded_name, l99, "ms"));
    report.add(bench::at_most(what + " p99 added by " + loaded_name, l99 - b99, "ms", added_limit_ms));
}

// Measures the same backend twice, before and after the idle connections are opened, so both sides
// share one process and its warm state. False means that the part could not be measured; a figure
// over its limit goes to the report and does not change the result.
bool idle_connections(bench::Report& report, const std::string& binary) {
    bench::TempDir dir("vexa-connections-bench");
    bench::Backend backend;
    if (dir.path.empty() || !backend.start(binary, dir.path, json::object())) return false;
    std::size_t errors = 0;
    // These 50 timings are thrown away, so first-call costs stay out of the baseline; their
    // failures still count in errors.
    new_calls(backend.port, 50, errors);  // warm
    auto calls_before = new_calls(backend.port, kSamples, errors);
    auto polls_before = page_polls(backend, kSamples, errors);

    std::vector<UniqueFd> idle;
    // There is no Connection header here: HTTP/1.1 keeps a connection open by default, so after
    // the answer it stays behind as an idle one.
    const std::string once = "GET /health HTTP/1.1\r\n" + host_line(backend.port) + "\r\n";
    for (int i = 0; i < kIdle; ++i) {
        UniqueFd fd = vexa::test::connect_loopback(backend.port);
        // Waiting for the answer makes sure the service has accepted and served this connection
        // before it counts as idle, rather than leaving it in the listen queue.
        if (!fd || !vexa::test::send_all(fd.get(), once) || vexa::test::read_answer_status(fd.get(), 5s) != 200) {
            std::fprintf(stderr, "connections bench: idle connection %d was not answered\n", i);
            return false;
        }
        // The vector owns the sockets; letting an fd go out of scope here would close it and take
        // the load away.
        idle.push_back(std::move(fd));
    }
    auto calls_idle = new_calls(backend.port, kSamples, errors);
    auto polls_idle = page_polls(backend, kSamples, errors);
    std::size_t still_open = 0;
    // Checked after the loaded samples and without waiting. A count near 1,000 shows that the load
    // was still there while they were taken; a low one means the service had closed connections by
    // then.
    for (auto& fd : idle) still_open += vexa::test::closed_by_peer(fd.get(), 0ms) ? 0 : 1;
    if (calls_before.empty() || calls_idle.empty() || polls_before.empty() || polls_idle.empty()) return false;
    add_pair(report, "new call", calls_before, calls_idle, "no idle", "1,000 idle", 5);
    add_pair(report, "page poll", polls_before, polls_idle, "no idle", "1,000 idle", 5);
    report.add(bench::figure("idle connections still open after", static_cast<double>(still_open), ""));
    report.add(bench::figure("idle-part errors", static_cast<double>(errors), ""));
    return true;
}

// ---- 500 concurrent one-second streams --------------------------------------

constexpr int kEvents = 10;
// Ten events with a gap after each give 10 x 100 ms, so a stream lasts at least one second however
// fast its carrier is.
constexpr auto kEventGap = 100ms;

// One server-sent event: a data line ended by a blank line. Without the second newline a reader
// would take the next event as part of this one.
std::string stream_event(int i) {
    return "data: " +
           json{{"id", "c1"},
                {"object", "chat.completion.chunk"},
                {"model", "gpt-4o"},
                {"choices", json::array({{{"index", 0}, {"delta", {{"content", "tok" + std::to_string(i)}}}}})}}
               .dump() +
           "\n\n";
}

// The closing usage chunk reports one completion token per event sent, followed by the end marker.
// Its length also serves concurrent_streams as the least a good body can have.
const std::string kStreamTail = "data: " +
                                json{{"id", "c1"},
                                     {"object", "chat.completion.chunk"},
                                     {"model", "gpt-4o"},
                                     {"choices", json::array()},
                                     {"usage", {{"prompt_tokens", 12}, {"completion_tokens", kEvents}}}}
                                    .dump() +
                                "\n\ndata: [DONE]\n\n";

const std::string kStreamBody = json{{"model", "gpt-4o"},
                                     {"stream", true},
                                     {"max_tokens", 16},
                                     {"messages", json::array({{{"role", "user"}, {"content", "hello"}}})}}
                                    .dump();

// call_ms holds the successful calls alone, so its size and errors add up to kStreams.
struct StreamRun {
    double wall_ms = 0;
    std::vector<double> call_ms;
    std::size_t errors = 0;
};

// kStreams callers start together; the run lasts until the last one ends.
StreamRun concurrent_streams(std::uint16_t port, const std::string& path, const vexa::test::HttpHeaders& headers) {
    StreamRun run;
    std::mutex mu;
    std::condition_variable cv;
    bool go = false;
    std::vector<std::thread> callers;
    // A slot of -1 means the call did not succeed. Each thread writes its own slot and the vector
    // is never resized, so no lock is needed; the slots are read after the joins.
    std::vector<double> ms(kStreams, -1);
    for (int i = 0; i < kStreams; ++i) {
        callers.emplace_back([&, i] {
            vexa::test::HttpClient c(
                port, {.connect_timeout = std::chrono::seconds(30), .read_timeout = std::chrono::seconds(30)});
            {
                // The flag is what makes the start reliable: a thread that gets here after
                // notify_all finds go already true and does not wait for a wake-up that has
                // passed.
                std::unique_lock lock(mu);
                cv.wait(lock, [&] { return go; });
            }
            // The call's clock starts after the gate, so thread creation and the wait for the
            // others are not part of it.
            auto t = Clock::now();
            auto r = c.post(path, headers, kStreamBody, "application/json");
            // A failed call, another status or a body shorter than the closing events leaves the
            // slot at -1, and it is counted as an error below.
            if (r && r->status == 200 && r->body.size() >= kStreamTail.size())
                ms[static_cast<std::size_t>(i)] = ms_since(t);
        });
    }
    // Gives the threads time to reach the gate. One that is later still runs, but its call starts
    // behind the rest and can lengthen the wall time.
    std::this_thread::sleep_for(200ms);
    auto start = Clock::now();
    {
        std::lock_guard lock(mu);
        go = true;
    }
    cv.notify_all();
    for (auto& t : callers) t.join();
    // Runs from the opening of the gate to the last join, failed calls included, so a single
    // caller stuck until its 30-second timeout stretches this figure.
    run.wall_ms = ms_since(start);
    for (double m : ms) {
        if (m < 0) ++run.errors;
        else run.call_ms.push_back(m);
    }
    return run;
}

bool streamed_calls(bench::Report& report, const std::string& binary) {
    // A thread for each of the 500 connections; the listener's backlog is the
    // kernel's largest, so the baseline loses no SYNs of its own in the burst.
    vexa::test::HttpPeer fake;
    fake.post("/v1/chat/completions", [](const vexa::test::PeerRequest&, vexa::test::PeerAnswer& res) {
        res.stream_chunked("text/event-stream", [](vexa::test::PieceSink& sink) {
            for (int i = 0; i < kEvents; ++i) {
                // A failed write means the reader has gone; the handler stops there instead of
                // sleeping through the remaining events.
                if (!sink.write(stream_event(i))) return false;
                std::this_thread::sleep_for(kEventGap);
            }
            sink.write(kStreamTail);
            return true;
        });
    });
    if (!fake.start()) return false;
    // The port is known once the fake has started, and the backend's upstream setting needs it,
    // hence this order. The fake is also declared before the backend, so it is destroyed after it.
    const int fake_port = fake.port();

    bench::TempDir dir("vexa-connections-bench");
    bench::Backend backend;
    if (dir.path.empty() ||
        !backend.start(binary, dir.path,
                       {{"proxy_upstreams", {{"openai", "http://127.0.0.1:" + std::to_string(fake_port) + "/v1"}}}}))
        return false;
    const vexa::test::HttpHeaders caller = {{"Authorization", "Bearer sk-bench-caller"}};
    const auto fport = static_cast<std::uint16_t>(fake_port);
    // Same callers, headers and body as the proxied run, straight to the fake, so the ratio of the
    // two wall times shows what the proxy adds.
    StreamRun direct = concurrent_streams(fport, "/v1/chat/completions", caller);
    // A page keeps polling while the proxy carries the 500 calls.
    std::atomic<bool> streaming{true};
    // The poller thread alone touches polls and poll_errors while it runs, and they are read after
    // its join, so the stop flag is the one thing that must be atomic.
    std::vector<double> polls;
    std::size_t poll_errors = 0;
    std::thread poller([&] {
        while (streaming) {
            auto some = page_polls(backend, 1, poll_errors);
            polls.insert(polls.end(), some.begin(), some.end());
            std::this_thread::sleep_for(20ms);
        }
    });
    StreamRun proxied = concurrent_streams(backend.port, "/proxy/openai/v1/chat/completions", caller);
    // The poller is stopped and joined before the early return below: destroying a thread that is
    // still joinable ends the program.
    streaming = false;
    poller.join();
    if (direct.call_ms.empty() || proxied.call_ms.empty()) {
        std::fprintf(stderr, "connections bench: no stream finished (direct errors %zu, proxied errors %zu)\n",
                     direct.errors, proxied.errors);
        return false;
    }
    report.add(bench::figure("500 streams, all done, direct", direct.wall_ms / 1000, "s"));
    report.add(bench::figure("500 streams, all done, proxied", proxied.wall_ms / 1000, "s"));
    // For example, 1.2 s direct and 1.5 s proxied give 1.25, within the limit of 1.5.
    report.add(bench::at_most("500 streams, proxied / direct", proxied.wall_ms / direct.wall_ms, "x", 1.5));
    report.add(bench::figure("500 streams, call p99, direct", bench::percentile(direct.call_ms, 99) / 1000, "s"));
    report.add(bench::figure("500 streams, call p99, proxied", bench::percentile(proxied.call_ms, 99) / 1000, "s"));
    report.add(bench::figure("500 streams, failed calls", static_cast<double>(direct.errors + proxied.errors), ""));
    // A run in which no poll succeeded has no percentile to give; the failures still show in the
    // next figure.
    if (!polls.empty())
        report.add(bench::figure("page poll p99 during the proxied streams", bench::percentile(polls, 99), "ms"));
    report.add(bench::figure("page polls failed during the streams", static_cast<double>(poll_errors), ""));
    return true;
}

// ---- /health under slow connections ----------------------------------------

bool slow_connections(bench::Report& report, const std::string& binary) {
    bench::TempDir dir("vexa-connections-bench");
    bench::Backend backend;
    if (dir.path.empty() || !backend.start(binary, dir.path, json::object())) return false;
    std::size_t errors = 0;
    new_calls(backend.port, 50, errors);
    auto before = new_calls(backend.port, kSamples, errors);
    // Read after the baseline calls, so memory the service took for ordinary requests is already
    // in it and the later difference comes from the slow connections.
    auto rss_before = bench::status_kib(backend.child->pid(), "VmRSS");

    std::vector<UniqueFd> slow;
    // The head breaks off inside a header value, with no line end and no closing blank line, so
    // the service can never take it as a complete request.
    const std::string partial = "GET /health HTTP/1.1\r\n" + host_line(backend.port) + "X-Slow: ";
    for (int i = 0; i < kSlow; ++i) {
        UniqueFd fd = vexa::test::connect_loopback(backend.port);
        if (!fd || !vexa::test::send_all(fd.get(), partial)) {
            std::fprintf(stderr, "connections bench: slow connection %d could not be opened\n", i);
            return false;
        }
        slow.push_back(std::move(fd));
    }
    std::atomic<bool> trickling{true};
    std::thread trickle([&] {
        while (trickling) {
            // MSG_DONTWAIT keeps one full socket buffer from stalling the round. MSG_NOSIGNAL
            // turns a send on a connection the service has closed into an error, where SIGPIPE
            // would kill the benchmark. The results are ignored, so closed connections are not
            // counted.
            for (auto& fd : slow) ::send(fd.get(), "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            std::this_thread::sleep_for(100ms);
        }
    });
    auto during = new_calls(backend.port, kSamples, errors);
    // Read while the trickle is still running, so it shows the service with the slow connections
    // in place.
    auto rss_during = bench::status_kib(backend.child->pid(), "VmRSS");
    trickling = false;
    // The thread walks the slow vector without a lock, so it must end before the function returns
    // and the vector is destroyed.
    trickle.join();
    if (before.empty() || during.empty()) return false;
    // The memory figures are left out as a pair when either reading failed; the latency figures do
    // not depend on them.
    if (rss_before && rss_during) {
        report.add(
            bench::figure("service memory, no slow connections", static_cast<double>(*rss_before) / 1024, "MiB"));
        report.add(
            bench::figure("service memory, 2,000 slow connections", static_cast<double>(*rss_during) / 1024, "MiB"));
    }
    report.add(bench::figure("GET /health p50, no slow connections", bench::median(before), "ms"));
    report.add(bench::figure("GET /health p50, 2,000 slow connections", bench::median(during), "ms"));
    report.add(bench::figure("GET /health p99, no slow connections", bench::percentile(before, 99), "ms"));
    report.add(bench::at_most("GET /health p99, 2,000 slow connections", bench::percentile(during, 99), "ms", 100));
    report.add(bench::figure("slow-part errors", static_cast<double>(errors), ""));
    return true;
}

// ---- a burst of new connections --------------------------------------------

bool connection_burst(bench::Report& report, const std::string& binary) {
    bench::TempDir dir("vexa-connections-bench");
    bench::Backend backend;
    if (dir.path.empty() || !backend.start(binary, dir.path, json::object())) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(backend.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Every connect is issued before any is accepted: the listen queue takes the burst.
    std::vector<UniqueFd> fds;
    std::vector<pollfd> polls;
    auto start = Clock::now();
    for (int i = 0; i < kBurst; ++i) {
        // Non-blocking, so connect returns at once with the handshake pending and the loop can
        // issue the whole burst without waiting for any of it.
        UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) return false;
        ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // polls, fds and connected share one index. This entry borrows the descriptor and fds owns
        // it, so setting the entry to -1 later does not close the socket.
        polls.push_back(pollfd{fd.get(), POLLOUT, 0});
        fds.push_back(std::move(fd));
    }
    std::vector<double> connected(kBurst, -1);
    int left = kBurst;
    // Gives up after ten seconds; connects that have not settled by then keep -1 and count against
    // the limit below.
    while (left > 0 && ms_since(start) < 10'000) {
        if (::poll(polls.data(), polls.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            // poll skips negative descriptors, so a settled socket is not counted twice. A failed
            // connect raises an event too, so SO_ERROR has to tell it from a good one.
            if (polls[i].fd < 0 || !polls[i].revents) continue;
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(polls[i].fd, SOL_SOCKET, SO_ERROR, &err, &len);
            // Measured from the start of the burst, not from this socket's own connect, so it
            // includes the time spent issuing the connects.
            if (err == 0) connected[i] = ms_since(start);
            polls[i].fd = -1;
            --left;
        }
    }
    // Then each asks for /health; the answers prove the connections were served.
    const std::string probe = "GET /health HTTP/1.1\r\n" + host_line(backend.port) + "Connection: close\r\n\r\n";
    std::size_t answered = 0;
    // Setting the status flags to 0 clears O_NONBLOCK, so the send and the read below can wait
    // instead of failing at once.
    for (auto& fd : fds) {
        ::fcntl(fd.get(), F_SETFL, 0);
        if (vexa::test::send_all(fd.get(), probe) && vexa::test::read_answer_status(fd.get(), 5s) == 200) ++answered;
    }
    std::vector<double> ok;
    std::size_t slow = 0;
    for (double c : connected) {
        if (c < 0) continue;
        ok.push_back(c);
        // The first SYN retry comes after about one second, so the line is drawn a little below
        // it: a connect at 1,010 ms counts, one at 40 ms does not.
        if (c > 900) ++slow;  // a SYN was dropped and sent again
    }
    if (ok.empty()) return false;
    report.add(bench::figure("burst of 1,000 connects, slowest", *std::max_element(ok.begin(), ok.end()), "ms"));
    // Connects that failed or never settled are added to the slow ones. With 997 good, two of them
    // slow, that is 2 + 3 = 5 against a limit of 0.
    report.add(bench::at_most("burst connects that waited for a SYN retry",
                              static_cast<double>(slow + (kBurst - ok.size())), "", 0));
    report.add(bench::figure("burst connections answered", static_cast<double>(answered), ""));
    return true;
}

// ---- the app's requests while token-free callers crowd the service ---------

constexpr std::size_t kHeldStreams = 2000;
constexpr std::size_t kLongPolls = 1100;
constexpr int kUploads = 8;
constexpr int kAppSamples = 100;

// The app's own calls in turn (a poll, a settings save, the kill switch on
// and off), each on a fresh connection: milliseconds per call.
std::vector<double> app_calls(const bench::Backend& b, std::size_t& errors) {
    vexa::test::HttpClient c(b.port, {.read_timeout = std::chrono::seconds(10)});
    std::vector<double> ms;
    // i % 3 picks the call: 0 polls, 1 saves a setting, 2 sets the kill switch, which is on for
    // even i. So i = 2 turns it on, 5 off, 8 on. The last one, i = 98, leaves it on, which is why
    // it is switched off after the loop.
    for (int i = 0; i < kAppSamples; ++i) {
        auto t = Clock::now();
        const std::string save =
            i % 3 == 1 ? R"({"ghost_handoff_prompt_template":"x"})" : json{{"kill_switch_active", i % 2 == 0}}.dump();
        auto r = i % 3 == 0 ? c.get("/stats?source=live", b.headers())
                            : c.post("/settings", b.headers(), save, "application/json");
        if (!r || r->status != 200) ++errors;
        else ms.push_back(ms_since(t));
    }
    // The proxied calls that follow must not meet the kill switch.
    auto off = c.post("/settings", b.headers(), R"({"kill_switch_active":false})", "application/json");
    if (!off || off->status != 200) ++errors;
    return ms;
}

// Builds a POST without the app's own headers. lines holds whole header lines, each with its line
// end. Content-Length is added for a non-empty body alone, so a caller that passes an empty body
// can state a length of its own in lines, as the stalled uploads do.
std::string token_free(std::uint16_t port, const std::string& path, const std::string& lines, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\n" + host_line(port) + "Content-Type: application/json\r\n" + lines +
           (body.empty() ? "" : "Content-Length: " + std::to_string(body.size()) + "\r\n") + "\r\n" + body;
}

bool crowded_app(bench::Report& report, const std::string& binary) {
    // Declared before the backend that is pointed at it, so it outlives it. The crowd's sockets,
    // declared last, are closed first.
    vexa::test::HeldStreams held;
    bench::TempDir dir("vexa-connections-bench");
    bench::Backend backend;
    if (dir.path.empty() || !backend.start(binary, dir.path, {{"proxy_upstreams", {{"openai", held.base() + "/v1"}}}}))
        return false;
    std::size_t errors = 0;
    app_calls(backend, errors);  // warm
    auto quiet = app_calls(backend, errors);

    const std::string stream = token_free(backend.port, "/proxy/openai/v1/chat/completions",
                                          "Authorization: Bearer sk-bench-caller\r\n", kStreamBody);
    std::vector<UniqueFd> crowd;
    for (std::size_t i = 0; i < kHeldStreams; ++i) {
        UniqueFd fd = vexa::test::connect_loopback(backend.port);
        // The answer is not read: the call is sent and its socket kept, which leaves the stream
        // open while the app's calls are timed.
        if (!fd || !vexa::test::send_all(fd.get(), stream)) return false;
        crowd.push_back(std::move(fd));
    }
    // The wait ends at 2,000 held streams or after 60 seconds, and the samples are taken either
    // way. The count reported after them tells how large the crowd really was.
    auto deadline = Clock::now() + 60s;
    while (held.holding() < kHeldStreams && Clock::now() < deadline) std::this_thread::sleep_for(20ms);
    auto streams = app_calls(backend, errors);
    report.add(bench::figure("streams held open through the proxy", static_cast<double>(held.holding()), ""));

    // Each poll asks for a wait of 10,000 ms, so the samples follow straight after the last one is
    // sent, with no pause between.
    const std::string poll = token_free(backend.port, "/frontier/handoff/claim",
                                        "Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop\r\n",
                                        R"({"page_id":"tab-1","wait_ms":10000})");
    for (std::size_t i = 0; i < kLongPolls; ++i) {
        UniqueFd fd = vexa::test::connect_loopback(backend.port);
        if (!fd || !vexa::test::send_all(fd.get(), poll)) return false;
        crowd.push_back(std::move(fd));
    }
    // The streams opened before are still in crowd, so this stage adds to the load instead of
    // replacing it; the same holds for the uploads.
    auto polls = app_calls(backend, errors);

    // Uploads that send all but the end of the proxy's largest body and
    // stall, more than the proxy's callers have room for.
    const std::string most = std::string(31 << 20, 'x');
    for (int i = 0; i < kUploads; ++i) {
        UniqueFd fd = vexa::test::connect_loopback(backend.port);
        std::string head = token_free(backend.port, "/proxy/openai/v1/chat/completions",
                                      "Authorization: Bearer sk-bench-caller\r\nContent-Length: 33554432\r\n", "");
        if (!fd || !vexa::test::send_all(fd.get(), head) || !vexa::test::send_all(fd.get(), most)) return false;
        crowd.push_back(std::move(fd));
    }
    auto uploads = app_calls(backend, errors);
    if (quiet.empty() || streams.empty() || polls.empty() || uploads.empty()) return false;
    report.add(bench::figure("app call p50, no crowd", bench::median(quiet), "ms"));
    report.add(bench::figure("app call p99, no crowd", bench::percentile(quiet, 99), "ms"));
    report.add(bench::figure("app call p50, 2,000 held streams", bench::median(streams), "ms"));
    report.add(bench::at_most("app call p99, 2,000 held streams", bench::percentile(streams, 99), "ms", 100));
    report.add(bench::figure("app call p50, + 1,100 long polls", bench::median(polls), "ms"));
    report.add(bench::at_most("app call p99, + 1,100 long polls", bench::percentile(polls, 99), "ms", 100));
    report.add(bench::figure("app call p50, + held uploads", bench::median(uploads), "ms"));
    report.add(bench::at_most("app call p99, + held uploads", bench::percentile(uploads, 99), "ms", 100));
    // errors has been summed since the warm-up, so a failed call in the quiet round also breaks
    // this limit of 0.
    report.add(bench::at_most("app calls failed in the crowd", static_cast<double>(errors), "", 0));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Made absolute so that the path does not depend on the working directory. The default of "."
    // gives absolute something to work on when the option is missing; the check below reads the
    // option again to notice that.
    const std::string backend = std::filesystem::absolute(bench::arg(argc, argv, "--backend", ".")).string();
    const std::string out = bench::arg(argc, argv, "--out");
    if (bench::arg(argc, argv, "--backend").empty() || out.empty()) {
        std::fprintf(stderr, "usage: service_connections_bench --backend PATH --out FILE\n");
        return 2;
    }
    // Thousands of sockets on this side too.
    if (vexa::test::raise_open_file_limit() < 2 * (kSlow + kStreams) + 2 * kHeldStreams + kLongPolls + 512) {
        // The least accepted is 2 x (2,000 + 500) + 2 x 2,000 + 1,100 + 512 = 10,612 descriptors.
        // Stopping here avoids a run whose connects fail halfway for want of them.
        std::fprintf(stderr, "connections bench: the open-file limit is too low for this run\n");
        return 1;
    }
    bench::Report report("vexa-backend connections");
    std::fprintf(stderr, "connections bench: idle kept-alive connections\n");
    bool ok = idle_connections(report, backend);
    std::fprintf(stderr, "connections bench: 500 concurrent streamed calls\n");
    // The call stands to the left of && so that this part runs even when an earlier one failed;
    // the other way round it would be skipped. Each part starts a backend of its own, so none
    // inherits another's load.
    ok = streamed_calls(report, backend) && ok;
    std::fprintf(stderr, "connections bench: slow connections\n");
    ok = slow_connections(report, backend) && ok;
    std::fprintf(stderr, "connections bench: connection burst\n");
    ok = connection_burst(report, backend) && ok;
    std::fprintf(stderr, "connections bench: the app's requests in a token-free crowd\n");
    ok = crowded_app(report, backend) && ok;
    report.note("Loopback, one machine: the callers, the fake provider and the service share the cores.");
    report.print();
    if (!report.write(out)) return 1;
    // The report is printed and written even when a part failed. ok tells whether the parts could
    // be measured; figures over their limits do not alter it here.
    return ok ? 0 : 1;
}
