/*
 * Checks which paths read_source_evidence_file accepts and that its errors don't repeat file
 * content. The tests set up files in a temporary directory, add a few system paths, and compare
 * what error_of returns for each.
 */
#include "prefs/source_evidence.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.hpp"

namespace vexa::prefs {
namespace {

using test::TempDir;

// Folds both outcomes into one string; the "read: " prefix makes an unexpected success show up as
// a mismatch.
std::string error_of(std::string_view path) {
    auto got = read_source_evidence_file(path);
    return got ? "read: " + dump_compact(*got) : got.error().message;
}

TEST(SourceEvidence, RefusesWhatIsNotASmallRegularFile) {
    TempDir dir;
    // The two quotes count toward the size: this file is exactly kMaxSourceEvidenceBytes long and
    // the next is one byte over.
    dir.write("exact.json", "\"" + std::string(kMaxSourceEvidenceBytes - 2, 'a') + "\"");
    dir.write("over.json", "\"" + std::string(kMaxSourceEvidenceBytes - 1, 'a') + "\"");
    // A blocking open of a FIFO with no writer would hang, so the refusal has to come without
    // waiting on it.
    ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);

    // The bytes E2 80 83 are an em space, so a blank path includes Unicode white space. The length
    // 15 keeps the NUL and the x after the 13 characters of /etc/hostname, which would otherwise
    // be cut off.
    const std::pair<std::string, std::string> cases[] = {
        {"", "source evidence path is required"},
        {" \t\xE2\x80\x83\n", "source evidence path is required"},
        {dir.path(), "source evidence path must be a file"},
        {dir.file("missing.json"), "source evidence path must be a file"},
        {dir.file("pipe"), "source evidence path must be a file"},
        {"/dev/zero", "source evidence path must be a file"},
        {dir.file("over.json"), "source evidence file is too large"},
        // Reports size 0 and yields far more than the limit: the read itself stops.
        {"/proc/self/pagemap", "source evidence file is too large"},
        {std::string("/etc/hostname\0x", 15), "source evidence path must be a file"},
    };
    for (const auto& [path, message] : cases) EXPECT_EQ(error_of(path), message) << path;

    auto exact = read_source_evidence_file(dir.file("exact.json"));
    ASSERT_TRUE(exact) << exact.error().message;
    EXPECT_EQ(exact->get<std::string>().size(), kMaxSourceEvidenceBytes - 2);
}

TEST(SourceEvidence, ReadsTheTrimmedPathAndNeverQuotesContentInErrors) {
    TempDir dir;
    dir.write("good.json", R"({"b": [1, 2], "a": "x"})");
    EXPECT_EQ(error_of("  " + dir.file("good.json") + "\n"), R"(read: {"a":"x","b":[1,2]})");

    dir.write("bad.json", "{\"token\": sk-live-SECRET123}");
    std::string bad = error_of(dir.file("bad.json"));
    EXPECT_EQ(bad.rfind("parse error at line 1, column", 0), 0u) << bad;
    EXPECT_EQ(bad.find("SECRET"), std::string::npos) << bad;

    // The bytes FF and FE can't occur in UTF-8, and the encoding error is reported in place of a
    // JSON parse error.
    dir.write("binary.json", "\"\xFF\xFE secret\"");
    EXPECT_EQ(error_of(dir.file("binary.json")), "stream did not contain valid UTF-8");

    // A small /proc file is read (size 0 reported) and refused as JSON
    // without its text appearing in the error.
    std::string proc = error_of("/proc/self/status");
    EXPECT_EQ(proc.rfind("parse error", 0), 0u) << proc;
    EXPECT_EQ(proc.find("Name"), std::string::npos) << proc;

    // Root can open a file whatever its mode, so the check holds only for other users.
    if (::geteuid() != 0) {
        dir.write("locked.json", "{}");
        ASSERT_EQ(::chmod(dir.file("locked.json").c_str(), 0), 0);
        EXPECT_EQ(error_of(dir.file("locked.json")), "open: Permission denied");
    }
}

}  // namespace
}  // namespace vexa::prefs
