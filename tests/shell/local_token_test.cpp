#include "shell/local_token.hpp"

#include <gtest/gtest.h>
#include <array>
#include <set>
#include <thread>
#include <vector>

namespace vexa::shell {
namespace {

TEST(LocalToken, HexIsLowerCaseTwoDigitsPerByte) {
    const std::array<std::uint8_t, 4> bytes{0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_lower(bytes), "000fa0ff");
}

TEST(LocalToken, Is64LowerHexDigitsAndTheSameForEveryReader) {
    std::vector<std::thread> readers;
    std::array<const std::string*, 8> seen{};
    for (std::size_t i = 0; i < seen.size(); ++i) readers.emplace_back([&, i] { seen[i] = &local_token(); });
    for (auto& t : readers) t.join();
    const std::string& token = local_token();
    for (const auto* s : seen) EXPECT_EQ(s, &token);
    ASSERT_EQ(token.size(), 64u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_GT(std::set<char>(token.begin(), token.end()).size(), 4u) << "not a constant fill";
}

}  // namespace
}  // namespace vexa::shell
