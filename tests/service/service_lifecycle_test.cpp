// The service's life beside its owner: it ends when the owner is gone, and
// its database keeps every committed write across a hard kill.
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "service/service_client.hpp"

namespace vexa::test {
namespace {

TEST(ServiceLifecycle, EndsSoonAfterItsOwnerIsGone) {
    pid_t owner = ::fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        ::pause();
        ::_exit(0);
    }
    ServiceProcess::Options options;
    options.owner_pid = owner;
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);
    EXPECT_FALSE(service->wait_exit(std::chrono::milliseconds(300))) << "ended while its owner lives";

    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
    auto status = service->wait_exit(std::chrono::seconds(15));
    ASSERT_TRUE(status) << "still running after its owner died";
    EXPECT_TRUE(WIFEXITED(*status)) << service->log_text();
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST(ServiceLifecycle, CommittedWritesSurviveAHardKillMidWrite) {
    std::string dir = make_temp_dir();
    ServiceProcess::Options options;
    options.dir = dir;
    auto service = ServiceProcess::start(options);
    ASSERT_NE(service, nullptr);

    // Several writers keep saving while the process is killed; each write
    // adds its own entry, and every write answered 200 was committed and
    // must be found after a restart.
    std::mutex mu;
    std::vector<long> acknowledged;
    std::atomic<bool> stop{false};
    std::atomic<long> next{0};
    auto writer = [&] {
        while (!stop) {
            long n = next++;
            HttpAnswer a = service->post("/settings", {{"model_killswitches", {{"write-" + std::to_string(n), true}}}});
            if (a.status != 200) return;
            std::lock_guard lock(mu);
            acknowledged.push_back(n);
        }
    };
    std::vector<std::thread> writers;
    for (int i = 0; i < 4; ++i) writers.emplace_back(writer);
    while (true) {
        {
            std::lock_guard lock(mu);
            if (acknowledged.size() >= 150) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    service->kill_hard();
    ASSERT_TRUE(service->wait_exit(std::chrono::seconds(10)));
    stop = true;
    for (auto& t : writers) t.join();

    service.reset();
    ServiceProcess::Options again;
    again.dir = dir;
    auto restarted = ServiceProcess::start(again);
    ASSERT_NE(restarted, nullptr);
    Json flags = restarted->get("/settings").json()["model_killswitches"];
    ASSERT_TRUE(flags.is_object());
    for (long n : acknowledged) EXPECT_TRUE(flags.contains("write-" + std::to_string(n))) << "lost write " << n;
}

}  // namespace
}  // namespace vexa::test
