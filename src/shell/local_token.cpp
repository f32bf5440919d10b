/*
 * Makes the process's secret token from the kernel's random source and encodes it as hex text. The
 * first caller triggers generation; later callers get a reference to the same string.
 */
#include "shell/local_token.hpp"

#include <sys/random.h>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace vexa::shell {

namespace {

std::string generate_local_token() {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // The call may return fewer bytes than asked, so the loop continues from the part already
        // filled.
        const ssize_t n = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A predictable token would let any local process talk to the
            // backend; stopping is the only safe answer.
            std::fputs("[vexa-desktop] the system random generator is unavailable\n", stderr);
            std::abort();
        }
        filled += static_cast<std::size_t>(n);
    }
    return hex_lower(bytes);
}

}  // namespace

std::string hex_lower(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first: 0x3f becomes "3f", and 0x05 keeps its leading zero.
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0f];
    }
    return text;
}

const std::string& local_token() {
    // Static initialisation runs once; threads arriving meanwhile wait for it to finish.
    static const std::string token = generate_local_token();
    return token;
}

}  // namespace vexa::shell
