// A text built from files on the device (a credentials file the user may
// add, replace or remove at any time), kept per app mode while those files
// and the rest of its input read the same, so a poll repeated over
// unchanged files costs a stat of each instead of reading and rebuilding.
// A file counts as unchanged while its device, inode, size and change and
// write times (to the nanosecond) are the same, or while it stays absent.
//
//   KeptFileText member;
//   auto text = member.text(mode, paths, stored_text, [&] { return reply_text(build()); });
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/app_mode.hpp"

namespace vexa::service {

struct FileStamp {
    bool present = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, changed_ns = 0, written_ns = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamps of the files at `paths` now (following links).
std::vector<FileStamp> stamp_files(const std::vector<std::string>& paths);

class KeptFileText {
public:
    // build() returns the text; it runs when nothing is kept for the mode
    // or the paths, their stamps or `key` differ from the kept ones. The
    // stamps are taken before build() reads the files, so a change made
    // while it reads is seen by the next call.
    template <class Build>
    std::shared_ptr<const std::string> text(AppMode mode, const std::vector<std::string>& paths, const std::string& key,
                                            Build&& build) {
        std::vector<FileStamp> stamps = stamp_files(paths);
        {
            std::lock_guard lock(mu_);
            const Entry& e = entries_[static_cast<std::size_t>(mode)];
            if (e.text && e.paths == paths && e.stamps == stamps && e.key == key) return e.text;
        }
        auto built = std::make_shared<const std::string>(build());
        std::lock_guard lock(mu_);
        entries_[static_cast<std::size_t>(mode)] = Entry{paths, std::move(stamps), key, built};
        return built;
    }

private:
    struct Entry {
        std::vector<std::string> paths;
        std::vector<FileStamp> stamps;
        std::string key;
        std::shared_ptr<const std::string> text;
    };
    std::mutex mu_;
    std::array<Entry, 3> entries_;  // by AppMode
};

}  // namespace vexa::service
