// The inbox folder between the hook program and the service. A writer
// creates a hidden temporary file (exclusive, random name, 0600), syncs it
// and renames it to "<ms>-<random>.json", so a reader only ever sees
// complete files; the service may be down meanwhile. The reader takes the
// complete files oldest first, hands each to a callback and removes it
// afterwards; a file that cannot be read or parsed is moved aside into
// "rejected/" and never stops the rest. What is set aside is kept for a
// while to look at, bounded in age and in total size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::agent_activity {

inline constexpr std::size_t kInboxFileBytes = 64 * 1024;
// rejected/ keeps files for a week, the newest first up to 4 MiB together.
inline constexpr std::int64_t kRejectedKeepMs = 7LL * 24 * 3600 * 1000;
inline constexpr std::uint64_t kRejectedKeepBytes = 4u << 20;

// Creates the folder (and missing parents) 0700 when absent.
Result<void> ensure_private_folder(const std::string& dir);

// Writes one event file; the answer is the final file name.
Result<std::string> write_inbox_file(const std::string& dir, const nlohmann::json& event);

enum class Taken { Stored, Rejected };

struct InboxCounts {
    std::size_t stored = 0;
    std::size_t rejected = 0;
    std::size_t left = 0;  // the callback failed for a reason of our own (kept for the next scan)
};

// The callback answers Stored (file removed), Rejected (moved aside), or an
// error (kept, tried again on the next scan, e.g. a busy database).
using InboxHandler = std::function<Result<Taken>(const nlohmann::json& file)>;
InboxCounts drain_inbox(const std::string& dir, const InboxHandler& handle);

// Removes from dir/rejected/ what is older than kRejectedKeepMs and, beyond
// the newest kRejectedKeepBytes together, the rest; the answer is how many
// files went. drain_inbox runs it whenever it sets a file aside.
std::size_t prune_rejected(const std::string& dir, std::int64_t now_ms);

}  // namespace vexa::agent_activity
