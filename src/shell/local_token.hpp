// The local token: 32 random bytes as 64 lower-case hex digits, made once per
// process at its first use and shared with the backend (its environment) and
// the pages (their start-up script). The shell never logs it or writes it to a
// file of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vexa::shell {

std::string hex_lower(std::span<const std::uint8_t> bytes);

// Generated on the first call, on whatever thread; every later call returns
// the same text.
const std::string& local_token();

}  // namespace vexa::shell
