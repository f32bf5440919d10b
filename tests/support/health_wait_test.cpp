// The wait for a started backend: only a health answer that names the
// process we started counts, so a test never goes on against another
// suite's backend that took the same picked port first.
#include <gtest/gtest.h>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/health_wait.hpp"
#include "support/http_peer.hpp"

namespace vexa::test {
namespace {

using namespace std::chrono_literals;

TEST(HealthWait, CountsOnlyTheAnswerOfTheProcessItStarted) {
    const pid_t ours = ::getpid();
    struct Case {
        const char* name;
        nlohmann::json answer;
        bool counts;
    };
    const Case cases[] = {
        {"our process", {{"status", "ok"}, {"instance", {{"pid", ours}}}}, true},
        {"another process on the port", {{"status", "ok"}, {"instance", {{"pid", ours + 1}}}}, false},
        {"an answer naming no process", {{"status", "ok"}}, false},
        {"a pid that is text", {{"status", "ok"}, {"instance", {{"pid", std::to_string(ours)}}}}, false},
    };
    for (const auto& c : cases) {
        HttpPeer peer;
        peer.get("/health",
                 [&](const PeerRequest&, PeerAnswer& res) { res.set_body(c.answer.dump(), "application/json"); });
        ASSERT_TRUE(peer.start());
        // The process counts as gone after a few tries, so a refused answer
        // ends the wait without running to its limit.
        int tries = 0;
        const HealthWait wait{.limit = 20s, .pause = 1ms, .gone = [&] { return ++tries > 3; }, .pid = ours};
        EXPECT_EQ(wait_for_health(peer.port(), wait), c.counts) << c.name;
        peer.stop();
    }
}

}  // namespace
}  // namespace vexa::test
