// Small text rules shared by the hook program and the service: UTC times as
// ISO texts, POSIX single quoting for command lines a shell will read, and
// the scrubber that takes secret-looking text out of what an agent wrote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vexa::agent_activity {

// "2026-01-02T10:00:00.123Z".
std::string iso_utc(std::int64_t ms);
// Milliseconds since the epoch of an ISO 8601 date-time ("Z" or an offset;
// fractions optional); nothing for anything else.
std::optional<std::int64_t> parse_iso_ms(std::string_view text);
std::int64_t now_ms();

// 'text' with every ' written as '\'' , safe as one shell word.
std::string shell_quote(std::string_view text);

// Replaces secret-looking text (provider keys, tokens, private keys, bearer
// credentials, passwords in URLs or after password-like keys, long mixed
// random runs) with "[redacted]". True when anything was replaced.
bool scrub_secrets(std::string& text);

// A text that says something: not blank and not "unknown" (any case). What
// an agent wrote says nothing either when it is "n/a", "not applicable",
// "not available" or "unavailable"; the pages apply the same rule
// (web/main/agent-ops/agent-text-cases.json holds the cases both run).
bool is_meaningful_text(std::string_view text);
bool is_stated_by_agent(std::string_view text);

// Cut to at most max code points, never inside a UTF-8 sequence.
std::string cut_text(std::string_view text, std::size_t max_chars);

// Lower-case hex of bytes.
std::string hex_text(const unsigned char* bytes, std::size_t count);

// Random lower-case hex of the given number of bytes (getrandom).
std::string random_hex(std::size_t bytes);

}  // namespace vexa::agent_activity
