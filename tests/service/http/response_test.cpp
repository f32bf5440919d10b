// What a route's answer holds: one Content-Type, no header that could split
// into two, and a stream's release that runs exactly once, wherever the
// response ends up.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "http/response.hpp"
#include "http/status_text.hpp"

namespace vexa::http {
namespace {

// Records each run of a release with its outcome.
struct Releases {
    // One entry for each run, so the size tells how often a release ran and the values tell how
    // each ended.
    std::vector<bool> runs;
    // The callback keeps a pointer to this object, which must therefore stay in place and outlive
    // every Response holding the callback. The tests declare it outside the block where the
    // responses live.
    StreamRelease release() {
        return [this](bool whole) { runs.push_back(whole); };
    }
};

StreamProvider nothing() {
    return [](std::size_t, StreamSink&) { return false; };
}

TEST(Response, EachBodyReplacesTheContentType) {
    Response res;
    res.set_header("content-type", "text/plain");
    res.set_content("{}", "application/json");
    res.set_chunked_stream("text/event-stream", nothing());
    // Three calls set the type, the first in lower case, yet one field remains: setting a body or
    // a stream replaces the type whatever its spelling.
    EXPECT_EQ(res.headers.count("Content-Type"), 1u);
    EXPECT_EQ(res.header("Content-Type"), "text/event-stream");
    // Setting a stream leaves an earlier body in place, so a filled body does not mean that there
    // is no stream.
    EXPECT_EQ(res.body, "{}");
    EXPECT_TRUE(res.stream_chunked);
}

TEST(Response, AHeaderWithALineBreakIsDropped) {
    Response res;
    res.set_header("X-Injected", "a\r\nSet-Cookie: x");
    res.set_header("X-Bad\nName", "v");
    res.set_header("X-Kept", "v");
    res.set_header("x-kept", "w");  // a name may repeat
    EXPECT_FALSE(res.has_header("X-Injected"));
    // The two are X-Kept and x-kept; a refused header is left out whole, not stored with its line
    // break removed.
    EXPECT_EQ(res.headers.size(), 2u);
}

TEST(Response, AnEmptySizedStreamIsAPlainEmptyBody) {
    Releases r;
    {
        Response res;
        res.set_sized_stream(0, "application/json", nothing(), r.release());
        EXPECT_FALSE(res.stream);
    }
    // No stream is kept for length 0, but the release handed over still has to run, and it reports
    // false because nothing was streamed.
    EXPECT_EQ(r.runs, std::vector<bool>{false});
}

TEST(Response, AStreamsReleaseRunsOnceWithItsOutcome) {
    struct Case {
        const char* name;
        bool sent_whole;
        bool moved;
    };
    const Case cases[] = {
        {"sent whole", true, false},
        {"cut", false, false},
        {"moved, then sent whole", true, true},
        {"moved, then cut", false, true},
    };
    for (const auto& c : cases) {
        Releases r;
        {
            Response res;
            res.set_sized_stream(4, "text/plain", nothing(), r.release());
            std::optional<Response> moved;
            // The moved-from response stays alive until the block ends and is destroyed as well,
            // so a release left behind in it would show up as a second run.
            if (c.moved) moved.emplace(std::move(res));
            Response& held = c.moved ? *moved : res;
            held.stream_sent_whole = c.sent_whole;
            // Neither the move nor setting the outcome may run the release; that waits for the
            // holder's destruction, which reads the flag as it stands then.
            EXPECT_EQ(r.runs.size(), 0u) << c.name;
        }
        EXPECT_EQ(r.runs, std::vector<bool>{c.sent_whole}) << c.name;
    }
}

TEST(Response, AReplacedResponseReleasesWhatItHeld) {
    Releases first, second;
    {
        Response res;
        res.set_chunked_stream("text/plain", nothing(), first.release());
        Response next;
        next.set_chunked_stream("text/plain", nothing(), second.release());
        // Assignment must release the overwritten stream first-hand, with false since it was never
        // marked sent, and take over the second one without running it.
        res = std::move(next);
        EXPECT_EQ(first.runs, std::vector<bool>{false});
        EXPECT_TRUE(second.runs.empty());
        res = Response();  // how the server answers anew after a handler failed
        EXPECT_EQ(second.runs, std::vector<bool>{false});
    }
    EXPECT_EQ(first.runs.size(), 1u);
    EXPECT_EQ(second.runs.size(), 1u);
}

TEST(StatusText, KnownStatusesHaveTheirPhrase) {
    struct Case {
        int status;
        const char* text;
    };
    const Case cases[] = {
        {200, "OK"},     {204, "No Content"},          {404, "Not Found"},       {413, "Payload Too Large"},
        {423, "Locked"}, {503, "Service Unavailable"}, {529, "Site Overloaded"}, {299, "Status"},
        {-1, "Status"},
    };
    // The phrases are C strings, so their characters are compared, not their addresses. Codes
    // without a phrase, such as 299 and -1, give "Status".
    for (const auto& c : cases) EXPECT_STREQ(status_text(c.status), c.text) << c.status;
}

}  // namespace
}  // namespace vexa::http
