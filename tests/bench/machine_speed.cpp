/*
 * Times a fixed integer loop five times on this thread's CPU clock and returns the median, so one
 * odd run does not move the result. Each run is seeded from the last through a volatile, which
 * keeps the compiler from dropping the work.
 */
#include "bench/machine_speed.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>

namespace bench {

namespace {

double thread_cpu_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A dependent chain of multiplies and xor-shifts the compiler cannot fold.
std::uint64_t work(std::uint64_t seed) {
    // A zero state would stay zero through every step, so the low bit is set.
    std::uint64_t x = seed | 1;
    for (int i = 0; i < 25'000'000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        x *= 0x2545F4914F6CDD1DULL;
    }
    return x;
}

}  // namespace

double fixed_work_ms() {
    std::array<double, 5> runs{};
    volatile std::uint64_t sink = 0;
    for (auto& run : runs) {
        const double start = thread_cpu_ms();
        sink = work(sink + 1);
        run = thread_cpu_ms() - start;
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace bench
