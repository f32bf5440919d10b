#include "prefs/source_evidence.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>

#include "prefs/pref_files.hpp"
#include "support/unique_fd.hpp"
#include "support/utf8.hpp"

namespace vexa::prefs {

namespace {

Unexpected message(std::string_view text) { return fail(ErrorKind::InvalidInput, std::string(text)); }

bool is_regular_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// At most `limit + 1` bytes, so the caller can tell "exactly the limit" from
// "more than the limit" without reading an endless file to its end. Reads
// stay whole buffers: some /proc files refuse counts that are not a multiple
// of their record size.
Result<std::string> read_bounded(int fd, std::size_t limit) {
    std::string out;
    char buf[65536];
    while (out.size() <= limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error("read", errno));
        }
        if (n == 0) break;
        out.append(buf, std::min(static_cast<std::size_t>(n), limit + 1 - out.size()));
    }
    return out;
}

}  // namespace

Json default_source_evidence_store() { return Json{{"records", Json::object()}, {"version", 1}}; }

Result<Json> load_ghost_source_evidence_file(const std::string& data_dir) {
    VEXA_ASSIGN_OR_RETURN(auto text, read_data_file(data_dir, kSourceEvidenceFile));
    if (!text) return default_source_evidence_store();
    auto parsed = parse_json_text(*text);
    if (!parsed) {
        Error e = parsed.take_error();
        e.message = std::string(kSourceEvidenceFile) + ": " + e.message;
        return fail(std::move(e));
    }
    return std::move(parsed->value);
}

Result<void> save_ghost_source_evidence_file(const std::string& data_dir, const Json& store) {
    return write_data_file(data_dir, kSourceEvidenceFile, dump_indented(store));
}

Result<Json> read_source_evidence_file(std::string_view raw_path) {
    const std::string path(vexa::trim_unicode_whitespace(raw_path));
    if (path.empty()) return message(kSourceEvidencePathRequired);
    // A NUL inside the text would silently name a different, shorter path.
    if (path.find('\0') != std::string::npos) return message(kSourceEvidenceNotAFile);

    // O_NONBLOCK: opening a FIFO must not hang the UI thread; it is refused
    // below as not a regular file.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd) {
        int err = errno;
        if (is_regular_file(path)) return fail(os_error("open", err));
        return message(kSourceEvidenceNotAFile);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(os_error("fstat", errno));
    if (!S_ISREG(st.st_mode)) return message(kSourceEvidenceNotAFile);
    if (st.st_size > static_cast<off_t>(kMaxSourceEvidenceBytes)) return message(kSourceEvidenceTooLarge);

    VEXA_ASSIGN_OR_RETURN(std::string text, read_bounded(fd.get(), kMaxSourceEvidenceBytes));
    if (text.size() > kMaxSourceEvidenceBytes) return message(kSourceEvidenceTooLarge);
    if (!is_valid_utf8(text)) return message("stream did not contain valid UTF-8");
    VEXA_ASSIGN_OR_RETURN(ParsedJson parsed, parse_json_text(text));
    return std::move(parsed.value);
}

}  // namespace vexa::prefs
