/*
 * Checks how an API base address is split into host and port, and how the stored base behaves
 * before and after it is set.
 */
#include "app_state/api_base_state.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vexa::app_state {
namespace {

// An expected nullopt means the text must be rejected.
struct ParseCase {
    const char* text;
    std::optional<ApiBaseAddress> expected;
};

// The rows fix the edges: outer blanks, path and query are dropped, IPv6 brackets are removed,
// "+8000" and port 0 pass, while 65536 and an upper-case scheme fail.
TEST(ParseApiBase, SplitsHostAndPortAndRejectsEverythingElse) {
    const ParseCase cases[] = {
        {"http://127.0.0.1:8000", ApiBaseAddress{"127.0.0.1", 8000}},
        {"  http://127.0.0.1:8000/health?x=1  ", ApiBaseAddress{"127.0.0.1", 8000}},
        {"https://localhost:443", ApiBaseAddress{"localhost", 443}},
        {"http://[::1]:9000", ApiBaseAddress{"::1", 9000}},
        {"http://127.0.0.1:+8000", ApiBaseAddress{"127.0.0.1", 8000}},
        {"http://127.0.0.1:65535", ApiBaseAddress{"127.0.0.1", 65535}},
        {"http://127.0.0.1:0", ApiBaseAddress{"127.0.0.1", 0}},
        {"HTTP://127.0.0.1:8000", std::nullopt},
        {"http://127.0.0.1", std::nullopt},
        {"http://:8000", std::nullopt},
        {"http://127.0.0.1:-1", std::nullopt},
        {"http://127.0.0.1:+", std::nullopt},
        {"http://127.0.0.1:65536", std::nullopt},
        {"http://127.0.0.1:80a", std::nullopt},
        {"ftp://127.0.0.1:21", std::nullopt},
        {"", std::nullopt},
    };
    // EXPECT lets later rows run after a failure, and the streamed text names the failing row.
    for (const auto& c : cases) EXPECT_EQ(parse_api_base(c.text), c.expected) << c.text;
}

TEST(ApiBaseState, IsUnavailableUntilSetThenAnswersACopy) {
    ApiBaseState state;
    auto before = state.read();
    // ASSERT stops the test here, since the next line reads an error that must exist.
    ASSERT_FALSE(before);
    EXPECT_EQ(before.error().message, "Desktop API base is unavailable.");
    state.set(api_base_for_port(8123));
    auto after = state.read();
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, "http://127.0.0.1:8123");
}

}  // namespace
}  // namespace vexa::app_state
