// The strict head rules: line ends, folded lines, and what a parsed head
// may carry before any route sees it.
#include <gtest/gtest.h>

#include "http/request.hpp"
#include "http/request_head.hpp"

namespace vexa::service {
namespace {

// Checks a request head in three stages: the raw text is scanned for loose lines, the parsed
// fields are tested for a refusal status, and the target is split into a decoded path and params.
// The scan sees bytes only, while the later stages work on a Request, filled directly here so that
// no parser is involved.
TEST(RequestHead, LooseLineEndsAndFoldedLinesAreFound) {
    struct Case {
        const char* name;
        std::string head;
        bool loose;
    };
    // A CR as the last byte counts as loose although its LF could still arrive, so a head cut
    // between the two is reported too.
    const Case cases[] = {
        {"plain CRLF head", "GET / HTTP/1.1\r\nHost: a\r\nX: b\r\n\r\n", false},
        {"tab inside a value", "GET / HTTP/1.1\r\nHost: a\r\nX: b\tc\r\n\r\n", false},
        {"bare CR inside a line", "GET / HTTP/1.1\r\nHost: a\rX: b\r\n\r\n", true},
        {"bare CR at the very end", "GET / HTTP/1.1\r\nHost: a\r", true},
        {"bare LF as a line end", "GET / HTTP/1.1\r\nHost: a\nX: b\r\n\r\n", true},
        {"LF-only head", "GET / HTTP/1.1\nHost: a\n\n", true},
        {"folded with a space", "GET / HTTP/1.1\r\nHost: a\r\nX: b\r\n c\r\n\r\n", true},
        {"folded with a tab", "GET / HTTP/1.1\r\nHost: a\r\nX: b\r\n\tc\r\n\r\n", true},
    };
    for (const auto& c : cases) EXPECT_EQ(head_has_loose_lines(c.head), c.loose) << c.name;
}

TEST(RequestHead, ScanningFromAnOffsetStillSeesAFoldAcrossTheSeam) {
    std::string head = "GET / HTTP/1.1\r\nX: b\r\n c\r\n\r\n";
    std::size_t seam = head.find(" c");  // the fold's space arrived in a later read
    // The part before the seam ends in a complete CRLF, so nothing is wrong with it yet.
    EXPECT_FALSE(head_has_loose_lines(head.substr(0, seam)));
    // The offset, 22 here, points at the space itself. Only the line end just before it makes that
    // space a fold, so a scan must look back past its starting offset.
    EXPECT_TRUE(head_has_loose_lines(head, seam));
}

http::Request head_of(std::string method, std::string target, http::Headers headers, std::string version = "HTTP/1.1") {
    http::Request r;
    r.method = std::move(method);
    r.target = std::move(target);
    r.headers = std::move(headers);
    r.version = std::move(version);
    return r;
}

TEST(RequestHead, RefusalsForParsedHeads) {
    struct Case {
        const char* name;
        http::Request req;
        int status;
    };
    // Zero means the head is accepted. The coding name matches in any case, but it must be the
    // sole coding: "gzip, chunked" is refused although chunked comes last.
    const Case cases[] = {
        {"plain GET", head_of("GET", "/health", {{"Host", "a"}}), 0},
        {"chunked POST", head_of("POST", "/x", {{"Host", "a"}, {"Transfer-Encoding", "Chunked"}}), 0},
        {"asterisk OPTIONS", head_of("OPTIONS", "*", {{"Host", "a"}}), 0},
        {"two Host fields", head_of("GET", "/", {{"Host", "a"}, {"Host", "b"}}), 400},
        {"unknown method", head_of("BREW", "/", {{"Host", "a"}}), 400},
        {"TRACE", head_of("TRACE", "/", {{"Host", "a"}}), 400},
        {"absolute target", head_of("GET", "http://evil.example/", {{"Host", "a"}}), 400},
        {"asterisk GET", head_of("GET", "*", {{"Host", "a"}}), 400},
        {"coding other than chunked", head_of("POST", "/", {{"Host", "a"}, {"Transfer-Encoding", "gzip, chunked"}}),
         400},
        {"two codings",
         head_of("POST", "/", {{"Host", "a"}, {"Transfer-Encoding", "chunked"}, {"Transfer-Encoding", "chunked"}}),
         400},
        {"chunked on HTTP/1.0", head_of("POST", "/", {{"Host", "a"}, {"Transfer-Encoding", "chunked"}}, "HTTP/1.0"),
         400},
        {"target too long", head_of("GET", "/" + std::string(100, 'a'), {{"Host", "a"}}), 414},
    };
    // The limit of 64 applies to the target's length: the long case has 1 + 100 = 101 characters
    // and gets 414, not 400.
    for (const auto& c : cases) EXPECT_EQ(refusal_for_head(c.req, 64), c.status) << c.name;
}

TEST(RequestHead, TargetSplitsIntoDecodedPathAndParams) {
    http::Request r;
    r.target = "/stream/a%20b%2Fc?vexa_token=t%2Bk&mode=live+x&flag";
    split_target(r);
    // An escaped slash decodes to a real one, so the path alone no longer shows which slashes
    // separated segments in the target.
    EXPECT_EQ(r.path, "/stream/a b/c");
    EXPECT_EQ(r.param("vexa_token"), "t+k");
    EXPECT_EQ(r.param("mode"), "live x");
    EXPECT_TRUE(r.has_param("flag"));
    EXPECT_EQ(r.target, "/stream/a%20b%2Fc?vexa_token=t%2Bk&mode=live+x&flag");  // the raw target stays
}

}  // namespace
}  // namespace vexa::service
