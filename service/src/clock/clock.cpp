/*
 * Reads wall and monotonic time, and lets a number kept in a file push both readings forward by
 * the same amount.
 */
#include "clock/clock.hpp"

#include <charconv>
#include <fstream>
#include <iterator>

namespace vexa::service {

std::int64_t SystemClock::wall_ms() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::chrono::steady_clock::time_point SystemClock::monotonic() const { return std::chrono::steady_clock::now(); }

std::int64_t OffsetFileClock::offset_ms() const {
    std::ifstream in(path_, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::int64_t offset = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), offset);
    (void)end;
    // Parsing stops at the first non-digit, so a trailing newline does no harm. A negative or
    // overflowing number counts as no offset, which keeps this clock from running behind the
    // system's.
    return ec == std::errc() && offset > 0 ? offset : 0;
}

std::int64_t OffsetFileClock::wall_ms() const { return system_.wall_ms() + offset_ms(); }

std::chrono::steady_clock::time_point OffsetFileClock::monotonic() const {
    return system_.monotonic() + std::chrono::milliseconds(offset_ms());
}

}  // namespace vexa::service
