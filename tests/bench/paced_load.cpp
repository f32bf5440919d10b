/*
 * Sends the cycle from one thread per connection, with a separate client and result for each
 * thread, and merges the results after the threads are joined, so the samples need no lock. The
 * senders' schedules are interleaved so that together they make the whole rate. The probe at the
 * end works the same way: its thread alone fills the samples until the stop call joins it and
 * reads them.
 */
#include "bench/paced_load.hpp"

#include "bench/report.hpp"
#include "support/http_client.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace bench {

using Clock = std::chrono::steady_clock;

std::size_t PacedResult::sent() const {
    std::size_t n = errors;
    for (const auto& m : ms) n += m.size();
    return n;
}

// The cycle must not be empty, since entries are picked modulo its size, and rate and connections
// must be above zero. At 1000 requests a second over 8 connections a sender's interval is 8 ms,
// and sender 3 starts 3 ms after sender 0.
PacedResult paced_load(std::uint16_t port, const vexa::test::HttpHeaders& headers,
                       const std::vector<PacedRequest>& cycle, const PacedLoad& load) {
    const int senders = load.connections;
    std::vector<PacedResult> parts(static_cast<std::size_t>(senders));
    std::vector<std::thread> threads;
    // Each sender walks the whole cycle, starting at its own place in it.
    const auto interval =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(senders / load.rate));
    // The lead of 20 ms lets the threads start and build their clients before the first send is
    // due.
    const auto start = Clock::now() + std::chrono::milliseconds(20);
    const auto until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(load.seconds));
    for (int s = 0; s < senders; ++s) {
        threads.emplace_back([&, s] {
            PacedResult& out = parts[static_cast<std::size_t>(s)];
            out.ms.resize(cycle.size());
            // Kept alive and with TCP_NODELAY, as provider SDKs and browsers do.
            vexa::test::HttpClient c(
                port, {.read_timeout = std::chrono::seconds(5), .connection = vexa::test::Connection::KeepAlive});
            auto next = start + interval * s / senders;
            for (std::size_t i = static_cast<std::size_t>(s); next < until; next += interval, ++i) {
                // A sender that is behind gets no sleep here and sends back to back until it has
                // caught up.
                std::this_thread::sleep_until(next);
                const PacedRequest& r = cycle[i % cycle.size()];
                auto answer =
                    r.method == "POST" ? c.post(r.path, headers, r.body, "application/json") : c.get(r.path, headers);
                // A failure leaves no latency sample, which is why sent() adds the errors to the
                // sample counts.
                if (!answer || answer->status != 200) {
                    ++out.errors;
                    continue;
                }
                out.ms[i % cycle.size()].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - next).count());
            }
        });
    }
    for (auto& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    PacedResult all;
    // Sized even when no request succeeds, so callers can index ms by cycle entry.
    all.ms.resize(cycle.size());
    for (const auto& p : parts) {
        for (std::size_t k = 0; k < cycle.size(); ++k)
            all.ms[k].insert(all.ms[k].end(), p.ms[k].begin(), p.ms[k].end());
        all.errors += p.errors;
    }
    // Senders that fall behind their schedule send late, so the run takes longer.
    all.seconds = std::max(elapsed, load.seconds);
    return all;
}

WakeProbe::WakeProbe() {
    thread_ = std::thread([this] {
        while (!stop_.load()) {
            // The target is set afresh in each round, so one late wake-up does not count again in
            // the next sample.
            const auto asked = Clock::now() + std::chrono::milliseconds(1);
            std::this_thread::sleep_until(asked);
            late_ms_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
        }
    });
}

// A std::thread that is still joinable when destroyed would end the program.
WakeProbe::~WakeProbe() { stop_p99_ms(); }

// The join has to come before late_ms_ is read. A second call finds nothing to join and computes
// from the same samples.
double WakeProbe::stop_p99_ms() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
    return late_ms_.empty() ? 0 : percentile(late_ms_, 99);
}

}  // namespace bench
