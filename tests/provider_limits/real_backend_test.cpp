// Saves that change limits, validated by the real vexa-backend.
#include <gtest/gtest.h>
#include <csignal>
#include <filesystem>

#include "provider_limits/policy_revision.hpp"
#include "provider_limits/provider_state_file.hpp"
#include "provider_limits/provider_state_store.hpp"
#include "service/service_client.hpp"
#include "support/temp_dir.hpp"

namespace vexa::provider_limits {
namespace {

using vexa::test::read_bytes;
using vexa::test::TempDir;

// Starts a separate backend process and folder for each test, so one test can stop its backend or
// spoil its token without touching the others.
class RealBackendSave : public ::testing::Test {
protected:
    void SetUp() override {
        backend_ = test::ServiceProcess::start();
        // A fatal failure in SetUp keeps the test body from running, so the bodies may use the
        // backend without checking it.
        ASSERT_NE(backend_, nullptr);
        target_.api_base = "http://127.0.0.1:" + std::to_string(backend_->port());
        target_.local_token = backend_->token();
        // Signal 0 delivers nothing and only asks whether the process exists. The port is compared
        // too, so a live process doesn't vouch for a different port.
        target_.backend_still_running = [this](std::uint16_t port) {
            return port == backend_->port() && ::kill(backend_->pid(), 0) == 0;
        };
    }

    Result<std::string> save(const char* mode, const char* state, std::optional<std::string> base) {
        return save_provider_state(dir_.path(), mode, Json::parse(state), std::move(base), target_);
    }

    TempDir dir_;
    std::unique_ptr<test::ServiceProcess> backend_;
    ValidationTarget target_;
};

TEST_F(RealBackendSave, StoresAcceptedLimitsAndKeepsTheFileOnRefusal) {
    const char* accepted =
        R"({"limits":{"openai":{"limit":50,"warning":40}},"unlimitedFlags":{"openai":false},"theme":"dark"})";
    auto first = save("sandbox", accepted, limits_revision(Json()));
    ASSERT_TRUE(first) << first.error().message;
    const std::string path = dir_.file("provider_state_sandbox.json");
    const auto stored = read_bytes(path);
    EXPECT_EQ(stored, *written_form(Json::parse(accepted)));

    // One fault in each state: a negative limit, text for a limit, and text for a flag.
    const char* refused[] = {
        R"({"limits":{"openai":{"limit":-5,"warning":40}},"unlimitedFlags":{"openai":false},"theme":"dark"})",
        R"({"limits":{"openai":{"limit":"lots","warning":40}},"unlimitedFlags":{"openai":false},"theme":"dark"})",
        R"({"limits":{"openai":{"limit":50,"warning":40}},"unlimitedFlags":{"openai":"yes"},"theme":"dark"})",
    };
    for (const char* state : refused) {
        // Uses the stored revision as base, so the save gets past the conflict check and the
        // refusal is the backend's own.
        auto saved = save("sandbox", state, *first);
        ASSERT_FALSE(saved) << state;
        EXPECT_EQ(saved.error().message, kValidationRefused) << state;
        EXPECT_EQ(read_bytes(path), stored) << state;
    }

    // Three refusals later the first revision is still the current base, and valid new limits go
    // through.
    auto changed = save("sandbox", R"({"limits":{"openai":{"limit":75,"warning":60}},"theme":"dark"})", *first);
    EXPECT_TRUE(changed) << changed.error().message;
}

TEST_F(RealBackendSave, WrongTokenIsARefusal) {
    // The process runs and the port is right, so the token is the only thing wrong.
    target_.local_token = std::string(64, 'b');
    auto saved = save("live", R"({"limits":{"openai":{"limit":5}}})", limits_revision(Json()));
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().message, kValidationRefused);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(RealBackendSave, StoppedBackendGetsNothing) {
    // Killing alone isn't enough: a dead child that nobody has waited for still answers signal 0
    // as existing. Waiting for its exit comes before the save for that reason.
    backend_->kill_hard();
    (void)backend_->wait_exit(std::chrono::seconds(5));
    auto saved = save("live", R"({"limits":{"openai":{"limit":5}}})", limits_revision(Json()));
    ASSERT_FALSE(saved);
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

}  // namespace
}  // namespace vexa::provider_limits
