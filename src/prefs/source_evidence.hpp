// The Ghost readout's source evidence: its own store in the data folder (any
// JSON value, kept as sent) and the reading of an evidence file the user
// names anywhere on disk. That reading is the feature, so the path stays
// free; what keeps it safe is that only a regular file is read, its size is
// checked on the descriptor that was opened (no swap between check and read),
// the read itself stops at the limit (files under /proc report size 0), and
// no error text ever quotes the file's content.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "prefs/json_text.hpp"
#include "support/result.hpp"

namespace vexa::prefs {

inline constexpr std::string_view kSourceEvidenceFile = "ghost_source_evidence.json";
inline constexpr std::size_t kMaxSourceEvidenceBytes = 2097152;

inline constexpr std::string_view kSourceEvidencePathRequired = "source evidence path is required";
inline constexpr std::string_view kSourceEvidenceNotAFile = "source evidence path must be a file";
inline constexpr std::string_view kSourceEvidenceTooLarge = "source evidence file is too large";

// {"records": {}, "version": 1}: what the store holds before its first save.
Json default_source_evidence_store();

Result<Json> load_ghost_source_evidence_file(const std::string& data_dir);
Result<void> save_ghost_source_evidence_file(const std::string& data_dir, const Json& store);

// The path is trimmed of Unicode white space; a file of exactly the limit is
// read, one byte more is refused.
Result<Json> read_source_evidence_file(std::string_view path);

}  // namespace vexa::prefs
