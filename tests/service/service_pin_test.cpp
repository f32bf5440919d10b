// The device Master PIN and the kill switch it guards, on the running service.
#include <gtest/gtest.h>

#include "service/service_client.hpp"

namespace vexa::test {
namespace {

class ServicePin : public ::testing::Test {
protected:
    void SetUp() override {
        service_ = ServiceProcess::start();
        ASSERT_NE(service_, nullptr);
    }
    int verify(const std::string& pin, const std::string& mode = "live") const {
        return service_->post("/security/pin/verify", {{"pin", pin}}, mode).status;
    }
    Json status() const { return service_->get("/security/pin/status").json(); }
    std::unique_ptr<ServiceProcess> service_;
};

TEST_F(ServicePin, SetVerifyAndChangeThePin) {
    EXPECT_EQ(status()["pin_set"], false);
    EXPECT_EQ(verify("1234"), 409);  // none set yet
    EXPECT_EQ(service_->get("/settings").json()["kill_switch_pin_set"], false);

    for (const Json& body :
         {Json{{"pin", "123"}}, Json{{"pin", "12a4"}}, Json{{"pin", 1234}}, Json{{"pin", "12345"}}, Json::object()})
        EXPECT_EQ(service_->post("/security/pin", body).status, 400) << body.dump();
    // The device PIN is created in live mode only.
    EXPECT_EQ(service_->post("/security/pin", {{"pin", "1234"}}, "sandbox").status, 400);

    HttpAnswer set = service_->post("/security/pin", {{"pin", "1234"}});
    ASSERT_EQ(set.status, 200);
    EXPECT_EQ(set.body.find("1234"), std::string::npos);
    EXPECT_EQ(status()["pin_set"], true);
    HttpAnswer record = service_->get("/settings");
    EXPECT_EQ(record.json()["kill_switch_pin_set"], true);
    EXPECT_EQ(record.body.find("1234"), std::string::npos);
    // The PIN is checked in every mode (demo modes confirm with it too).
    EXPECT_EQ(verify("1234"), 200);
    EXPECT_EQ(verify("1234", "showcase"), 200);
    EXPECT_EQ(verify("4321"), 403);

    // Changing it needs the current PIN.
    EXPECT_EQ(service_->post("/security/pin", {{"pin", "5678"}}).status, 403);
    EXPECT_EQ(service_->post("/security/pin", {{"pin", "5678"}, {"current_pin", "0000"}}).status, 403);
    EXPECT_EQ(service_->post("/security/pin", {{"pin", "5678"}, {"current_pin", "1234"}}).status, 200);
    EXPECT_EQ(verify("1234"), 403);
    EXPECT_EQ(verify("5678"), 200);
}

TEST_F(ServicePin, ReleasingTheLiveKillSwitchNeedsThePin) {
    ASSERT_EQ(service_->post("/security/pin", {{"pin", "2468"}}).status, 200);
    // Engaging is never held back.
    ASSERT_EQ(service_->post("/settings", {{"kill_switch_active", true}}).status, 200);

    EXPECT_EQ(service_->post("/settings", {{"kill_switch_active", false}}).status, 403);
    EXPECT_EQ(service_->post("/settings", {{"kill_switch_active", false}, {"pin", "1111"}}).status, 403);
    EXPECT_EQ(service_->get("/settings").json()["kill_switch_active"], true);

    HttpAnswer released = service_->post("/settings", {{"kill_switch_active", false}, {"pin", "2468"}});
    ASSERT_EQ(released.status, 200);
    EXPECT_EQ(released.json()["kill_switch_active"], false);

    // A demonstration's kill switch blocks no real traffic and needs no PIN.
    ASSERT_EQ(service_->post("/settings", {{"kill_switch_active", true}}, "sandbox").status, 200);
    EXPECT_EQ(service_->post("/settings", {{"kill_switch_active", false}}, "sandbox").status, 200);
}

TEST_F(ServicePin, RepeatedWrongPinsLockCheckingOut) {
    ASSERT_EQ(service_->post("/security/pin", {{"pin", "1357"}}).status, 200);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(verify("0000"), 403) << "attempt " << i;
    EXPECT_EQ(verify("0000"), 429);
    // Locked: even the right PIN is not checked now.
    HttpAnswer locked = service_->post("/security/pin/verify", {{"pin", "1357"}});
    EXPECT_EQ(locked.status, 429);
    EXPECT_TRUE(locked.has_header("retry-after"));
    EXPECT_TRUE(locked.json()["detail"].is_string());
    EXPECT_GT(status()["locked_seconds"].get<int>(), 0);
    // The kill switch cannot be released by guessing through the settings either.
    ASSERT_EQ(service_->post("/settings", {{"kill_switch_active", true}}).status, 200);
    EXPECT_EQ(service_->post("/settings", {{"kill_switch_active", false}, {"pin", "1357"}}).status, 429);
}

TEST_F(ServicePin, ALockoutEndsWhenItsTimeHasPassedAndTheNextOneIsLonger) {
    ASSERT_EQ(service_->post("/security/pin", {{"pin", "1357"}}).status, 200);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(verify("0000"), 403) << "attempt " << i;
    ASSERT_EQ(verify("0000"), 429);
    const int first = status()["locked_seconds"].get<int>();
    EXPECT_GT(first, 0);

    service_->advance_clock(std::chrono::seconds(first + 1));
    EXPECT_EQ(status()["locked_seconds"], 0);
    // Still past the free attempts: one more miss locks again, for longer.
    EXPECT_EQ(verify("0000"), 429);
    const int second = status()["locked_seconds"].get<int>();
    EXPECT_GT(second, first);

    service_->advance_clock(std::chrono::seconds(second + 1));
    EXPECT_EQ(verify("1357"), 200);
    EXPECT_EQ(status()["failed_attempts"], 0);
}

}  // namespace
}  // namespace vexa::test
