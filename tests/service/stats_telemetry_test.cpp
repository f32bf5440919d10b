// The provenance word of a capture-method mix.
#include <gtest/gtest.h>

#include "stats/telemetry.hpp"

namespace vexa::service {
namespace {

struct Case {
    const char* name;
    CaptureCounts counts;
    std::optional<std::string> provenance;
};

class Provenance : public testing::TestWithParam<Case> {};

TEST_P(Provenance, NamesTheMixOfStoredRows) {
    EXPECT_EQ(telemetry_provenance(GetParam().counts), GetParam().provenance);
}

INSTANTIATE_TEST_SUITE_P(
    CaptureMixes, Provenance,
    testing::Values(Case{"no_rows", {}, std::nullopt}, Case{"proxy_only", {.proxy_request = 3}, "api_proxy"},
                    Case{"polling_only", {.polling_admin = 2}, "api_polling"},
                    Case{"legacy_only", {.legacy_unknown = 1}, "api_legacy"},
                    Case{"assistant_only", {.assistant_cloud = 4}, std::nullopt},
                    Case{"proxy_and_polling", {.proxy_request = 1, .polling_admin = 1}, "api_mixed"},
                    Case{"proxy_and_assistant", {.proxy_request = 5, .assistant_cloud = 1}, "api_mixed"}),
    [](const testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

TEST(CaptureMethods, ListsEveryMethodWithItsCount) {
    auto json = capture_methods_json({.proxy_request = 7});
    EXPECT_EQ(json["proxy_request"]["stored_requests"], 7);
    EXPECT_EQ(json["polling_admin"]["stored_requests"], 0);
    EXPECT_EQ(json["assistant_cloud"]["stored_requests"], 0);
    EXPECT_EQ(json["legacy_unknown"]["stored_requests"], 0);
}

}  // namespace
}  // namespace vexa::service
