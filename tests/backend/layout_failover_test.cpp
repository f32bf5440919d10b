// One process per file: the one-folder failure flag is never cleared.
#include <gtest/gtest.h>

#include "app_state/process_flags.hpp"
#include "backend/launch_fixture.hpp"

namespace vexa::backend {
namespace {

// Each test places fake sidecars in a bundle, sets their behaviour through environment variables,
// launches once and checks the chosen layout and the log. The tests share the process-wide failure
// flag, so order matters: the first leaves it set, and the second then launches with it already
// set.
class LayoutFailover : public vexa::testing::LaunchFixture {};

TEST_F(LayoutFailover, AFailedOneFolderSidecarHandsOverToTheSingleFile) {
    place("vexa-backend-onedir/vexa-backend");
    place("binaries/vexa-backend-x86_64-unknown-linux-gnu");
    ::setenv("FAKE_SIDECAR_ONEDIR_MODE", "exit", 1);
    ::setenv("FAKE_SIDECAR_MODE", "healthy", 1);
    auto result = launch_backend_and_wait_healthy(config());
    auto* ok = std::get_if<BackendLaunchOutcome>(&result);
    // The error is read only when the assertion fails; on success the variant holds the outcome
    // and std::get would throw.
    ASSERT_NE(ok, nullptr) << std::get<BackendLaunchError>(result).message;
    EXPECT_EQ(ok->layout, SidecarLayout::OneFile);
    EXPECT_TRUE(app_state::is_set(app_state::ONEDIR_SIDECAR_FAILED));
    // Shows the one-folder sidecar was tried first, not skipped.
    EXPECT_TRUE(logged("Resolved packaged backend sidecar (OneDir): " +
                       (bundle_ / "vexa-backend-onedir/vexa-backend").string()));
    // The message is checked in two pieces, leaving out what follows the colon.
    EXPECT_TRUE(
        logged("Onedir sidecar did not become healthy (Vexa backend exited before becoming healthy on 127.0.0.1:"));
    EXPECT_TRUE(logged("); the next attempt uses the legacy single-file sidecar if this bundle carries one."));
    EXPECT_TRUE(logged("Resolved packaged backend sidecar (OneFile): " +
                       (bundle_ / "binaries/vexa-backend-x86_64-unknown-linux-gnu").string()));
}

TEST_F(LayoutFailover, WithOnlyTheOneFolderSidecarItIsStartedAgainWithoutASecondMessage) {
    place("vexa-backend-onedir/vexa-backend");
    ::setenv("FAKE_SIDECAR_ONEDIR_MODE", "healthy", 1);
    auto result = launch_backend_and_wait_healthy(config());
    auto* ok = std::get_if<BackendLaunchOutcome>(&result);
    ASSERT_NE(ok, nullptr) << std::get<BackendLaunchError>(result).message;
    EXPECT_EQ(ok->layout, SidecarLayout::OneDir);
    // This prefix also begins the failure message the first test expects.
    EXPECT_FALSE(logged("Onedir sidecar"));
}

}  // namespace
}  // namespace vexa::backend
