// The single-instance sentinel: a TCP listener on 127.0.0.1 at a port derived
// from the application identifier. The first instance holds it; a later launch
// finds the port taken, sends one focus line and leaves; the first instance
// then brings its main window forward.
//
// Every descriptor is close-on-exec so the backend and the URL opener never
// inherit the sentinel, and SO_REUSEADDR keeps a connection left in TIME_WAIT
// from making the next launch believe another instance runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/result.hpp"
#include "support/unique_fd.hpp"

namespace vexa::shell {

inline constexpr std::string_view kFocusLine = "VEXA_FOCUS_PRIMARY\n";
inline constexpr std::string_view kFocusPrefix = "VEXA_FOCUS";
inline constexpr std::size_t kSentinelReadLimit = 64;
inline constexpr std::chrono::milliseconds kSentinelConnectTimeout{600};
inline constexpr std::chrono::milliseconds kSentinelWriteTimeout{400};
inline constexpr std::chrono::milliseconds kSentinelReadTimeout{400};

// Binds and listens on 127.0.0.1:port. Any failure means "someone else holds it".
Result<UniqueFd> bind_sentinel(std::uint16_t port);

// Whether the first read of a connection asks for the focus: it contains the
// whole focus line anywhere, or it starts with the ten-byte prefix.
bool message_requests_focus(std::string_view first_read);

// The second-instance side: connect (600 ms), write the focus line (400 ms
// write time-out), close without reading. Ok when the whole line was sent.
Result<void> hand_off_focus(std::uint16_t port);

// The one standard-error line a second launch leaves behind, for either outcome.
std::string hand_off_report(std::uint16_t port, const Result<void>& outcome);

// Serves one accepted connection: a single read of at most 64 bytes with the
// read time-out; nothing is written back. True when it asked for the focus.
bool read_focus_request(int connection);

// The listener thread's body: accepts connections one after the other and
// calls on_focus at most once per connection. Never returns.
[[noreturn]] void instance_listener_loop(UniqueFd listener, const std::function<void()>& on_focus);

}  // namespace vexa::shell
