/*
 * Builds one JSON snapshot of rate-limit windows by picking a source file per agent, finding the
 * newest JSON line in it that holds a given marker text, and reshaping that line into a common
 * entry. snapshot() holds the mutex for the whole run, since the rollout finder and the line cache
 * are both shared state. It asks last_usable_line(), which compares the file's size and write time
 * with the cached ones and rescans through last_matching_line() when either differs. A source that
 * yields nothing becomes an "unavailable" entry with a reason, so the two agents fail
 * independently.
 */
#include "agents/agent_usage.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace vexa::service {

using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// The limit is tested after a block is added, not byte by byte: 16 blocks of 256 KiB without a
// line end make exactly 4 MiB and are kept, and a 17th such block drops the line.
constexpr std::size_t kMaxLine = 4u << 20;
constexpr std::size_t kBlock = 256u << 10;

// Carries the same source and time keys as an "ok" entry, set to null, so a reader finds them
// whatever the status.
Json unavailable(const std::string& reason) {
    return {{"status", "unavailable"}, {"reason", reason},       {"source_class", nullptr},
            {"source_file", nullptr},  {"captured_at", nullptr}, {"source_seen_at", nullptr}};
}

// Seconds since the epoch from an ISO time stamp "YYYY-MM-DDTHH:MM:SS[.fff]Z".
std::optional<double> iso_seconds(const Json& v) {
    // A null passed for an absent timestamp ends here too, as "time unknown".
    if (!v.is_string()) return std::nullopt;
    std::tm tm{};
    // Parsing stops after the seconds, so a fraction and the "Z" are ignored: "10:00:00.900Z"
    // gives the same value as "10:00:00Z".
    const char* rest = strptime(v.get<std::string>().c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (!rest) return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
    return static_cast<double>(timegm(&tm));
}

// Gives null unless the window has a numeric used_percent, since the other fields mean nothing
// without it. line_seconds is the time of the line the window came from, and is needed to turn a
// relative reset into an absolute one.
Json codex_window(const Json& w, std::optional<double> line_seconds) {
    if (!w.is_object() || !w.contains("used_percent") || !w["used_percent"].is_number()) return nullptr;
    Json out = {{"used_percent", w["used_percent"]},
                {"window_minutes", w.contains("window_minutes") ? w["window_minutes"] : Json(nullptr)},
                {"reset_projected", false}};
    // An absolute reset time wins. A relative one counts from when the line was written, not from
    // now: a line stamped 1000 with resets_in_seconds 300 gives 1300, however late it is read.
    // Without a line time the relative form cannot be placed, so the reset stays null.
    if (w.contains("resets_at") && w["resets_at"].is_number()) out["resets_at"] = w["resets_at"];
    else if (w.contains("resets_in_seconds") && w["resets_in_seconds"].is_number() && line_seconds)
        out["resets_at"] = *line_seconds + w["resets_in_seconds"].get<double>();
    else out["resets_at"] = nullptr;
    // The key is left out, not set to null, when the line has no readable time.
    if (line_seconds) out["captured_at"] = *line_seconds;
    return out;
}

// Same null rule as codex_window, but resets_at is passed on as it stands, with no relative form
// to work out.
Json claude_window(const Json& w) {
    if (!w.is_object() || !w.contains("used_percent") || !w["used_percent"].is_number()) return nullptr;
    return {{"used_percent", w["used_percent"]},
            {"window_minutes", w.contains("window_minutes") ? w["window_minutes"] : Json(nullptr)},
            {"resets_at", w.contains("resets_at") ? w["resets_at"] : Json(nullptr)},
            {"reset_projected", false}};
}

// The last line holding needle that is a JSON object, read from the end of
// the file backwards in blocks: the answer sits near the end, so a large
// file costs what its tail costs. Lines longer than kMaxLine are skipped.
Json last_matching_line(const std::string& path, std::uintmax_t size, const char* needle) {
    // Binary mode keeps byte offsets equal to file positions, which the backward seeks rely on.
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::string tail;       // the bytes after the block read last, up to the next line end looked at
    bool too_long = false;  // the line being gathered passed kMaxLine: dropped up to its start
    auto usable = [&](std::string_view line) -> Json {
        // The cheap text search comes first, so lines without the needle are not parsed at all.
        if (line.find(needle) == std::string_view::npos) return nullptr;
        // Parsing without exceptions lets a half-written last line count as unusable, and the
        // search goes on to the line before it.
        Json v = Json::parse(line, nullptr, false);
        return !v.is_discarded() && v.is_object() ? v : Json(nullptr);
    };
    std::vector<char> block(kBlock);
    for (std::uintmax_t pos = size; pos > 0;) {
        // The last read, at the start of the file, may be shorter than a block: a 300 KiB file is
        // read as 256 KiB, then 44 KiB.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uintmax_t>(kBlock, pos));
        pos -= n;
        in.seekg(static_cast<std::streamoff>(pos));
        // A short read, as when the file shrank after its size was taken, ends the search with
        // null.
        if (!in.read(block.data(), static_cast<std::streamsize>(n))) return nullptr;
        // The block lies before the bytes kept so far in the file, so it goes in front; a line
        // split across blocks is joined this way.
        tail.insert(0, block.data(), n);
        // What follows the last line end in tail is one whole line. After a final line end that
        // piece is empty and simply fails the needle test.
        for (auto nl = tail.rfind('\n'); nl != std::string::npos; nl = tail.rfind('\n')) {
            if (!too_long) {
                if (Json v = usable(std::string_view(tail).substr(nl + 1)); !v.is_null()) return v;
            }
            // This line end is where the oversized line began, so the lines before it count again.
            too_long = false;
            tail.resize(nl);
        }
        if (tail.size() > kMaxLine) {
            too_long = true;
            tail.clear();
        }
    }
    // The first line of the file has no line end before it, so the loop leaves it in tail to be
    // tried here.
    if (!too_long) return usable(tail);
    return nullptr;
}

}  // namespace

// Returns null when the file cannot be examined or holds no usable line. mtime_ms is set before
// the cache is asked, so a cached answer reports the write time too; when the file cannot be
// examined it keeps the caller's value.
Json AgentUsageReader::last_usable_line(const std::string& path, const char* needle, std::int64_t& mtime_ms) {
    std::error_code ec;
    // Size and write time are taken before the content is read, so a line appended during the read
    // changes them and makes the next call read again.
    auto size = fs::file_size(path, ec);
    if (ec) return nullptr;
    auto mtime = fs::last_write_time(path, ec);
    if (ec) return nullptr;
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(mtime.time_since_epoch()).count();
    auto sys = std::chrono::file_clock::to_sys(mtime);
    mtime_ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
    auto it = cache_.find(path);
    // The path alone is the key, not the needle, so a path must be asked for with the same needle
    // each time. A null result is cached as well, which spares rescanning a file that has no
    // report yet.
    if (it != cache_.end() && it->second.size == size && it->second.mtime_ns == ns) return it->second.last;
    Json last = last_matching_line(path, size, needle);
    cache_[path] = Cached{size, ns, last};
    return last;
}

Json AgentUsageReader::snapshot() {
    // Held through the file reads too, so a second caller waits and then finds the cache filled.
    std::lock_guard lock(mu_);
    Json out = Json::object();

    // Codex: the most recently written rollout file holds the current windows.
    Json codex = unavailable("No Codex rollout files found.");
    std::error_code ec;
    if (!codex_dir_.empty()) {
        const fs::path newest = codex_newest_.newest().path;
        if (!newest.empty()) {
            std::int64_t mtime_ms = 0;
            Json line = last_usable_line(newest.string(), "\"rate_limits\"", mtime_ms);
            // Points into line, so line must stay unchanged until codex has been built. The report
            // is looked for inside "payload" first and then at the top level.
            const Json* limits = nullptr;
            if (line.is_object() && line.contains("payload") && line["payload"].is_object() &&
                line["payload"].contains("rate_limits"))
                limits = &line["payload"]["rate_limits"];
            else if (line.is_object() && line.contains("rate_limits")) limits = &line["rate_limits"];
            if (limits && limits->is_object()) {
                auto at = iso_seconds(line.contains("timestamp") ? line["timestamp"] : Json(nullptr));
                codex = {{"status", "ok"},
                         {"reason", nullptr},
                         {"source_class", "codex_rollout_jsonl"},
                         {"source_file", newest.string()},
                         {"captured_at", at ? Json(*at) : Json(nullptr)},
                         {"source_seen_at", static_cast<double>(mtime_ms) / 1000.0},
                         {"writer", "codex"},
                         {"primary", codex_window(limits->value("primary", Json()), at)},
                         {"secondary", codex_window(limits->value("secondary", Json()), at)}};
                // Copied when present; an absent one leaves no key in the entry.
                for (const char* k : {"limit_id", "limit_name", "plan_type", "rate_limit_reached_type"})
                    if (limits->contains(k)) codex[k] = (*limits)[k];
            } else {
                codex = unavailable("The newest Codex rollout file has no rate-limit report yet.");
            }
        }
    }
    out["codex"] = std::move(codex);

    Json claude = unavailable("No Claude Code usage file found.");
    // The ec form makes an unreadable path count as "no file" instead of throwing.
    if (!claude_file_.empty() && fs::is_regular_file(claude_file_, ec)) {
        std::int64_t mtime_ms = 0;
        Json line = last_usable_line(claude_file_, "used_percent", mtime_ms);
        if (line.is_object()) {
            claude = {{"status", "ok"},
                      {"reason", nullptr},
                      {"source_class", "claude_statusline_push"},
                      {"source_file", claude_file_},
                      {"captured_at", line.contains("captured_at") ? line["captured_at"] : Json(nullptr)},
                      {"source_seen_at", static_cast<double>(mtime_ms) / 1000.0},
                      {"writer", "claude_statusline"},
                      {"five_hour", claude_window(line.value("five_hour", Json()))},
                      {"seven_day", claude_window(line.value("seven_day", Json()))}};
        } else {
            claude = unavailable("The Claude Code usage file holds no usage line yet.");
        }
    }
    out["claude_code"] = std::move(claude);
    return out;
}

}  // namespace vexa::service
