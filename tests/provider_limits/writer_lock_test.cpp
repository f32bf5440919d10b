// Its own executable: a broken writer lock stays broken for the process.
#include <gtest/gtest.h>
#include <stdexcept>

#include "provider_limits/fake_backend.hpp"
#include "provider_limits/policy_revision.hpp"
#include "provider_limits/provider_state_store.hpp"
#include "support/temp_dir.hpp"

namespace vexa::provider_limits {
namespace {

TEST(ProviderSettingsWriterLock, StaysUnavailableAfterAHolderFailed) {
    vexa::test::TempDir dir;
    testing::FakeBackend backend(std::string("HTTP/1.1 200 OK\r\n\r\n"));
    ValidationTarget target;
    target.api_base = "http://127.0.0.1:" + std::to_string(backend.port());
    target.local_token = "t";
    // Called in the middle of a save, while the writer lock is held, so the exception breaks the
    // lock.
    target.backend_still_running = [](std::uint16_t) -> bool { throw std::runtime_error("process table unreadable"); };

    const Json limits = Json::parse(R"({"limits":{"limit":1}})");
    // The exception doesn't reach the caller; the save that broke the lock already reports it as
    // unavailable.
    auto failed = save_provider_state(dir.path(), "live", limits, limits_revision(Json()), target);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, kWriterLockUnavailable);

    // Even "bogus" gets the lock error and not the one for an invalid mode, so the lock comes
    // first. The other modes fail alike: one lock serves them all.
    for (const char* mode : {"live", "sandbox", "bogus"}) {
        auto later = save_provider_state(dir.path(), mode, Json::parse(R"({"theme":"dark"})"), std::nullopt, {});
        ASSERT_FALSE(later);
        EXPECT_EQ(later.error().message, kWriterLockUnavailable) << mode;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    // Loading still works, as it doesn't depend on the writer lock.
    EXPECT_TRUE(load_provider_state(dir.path(), "live"));
}

}  // namespace
}  // namespace vexa::provider_limits
