// Killing the shell with SIGKILL at any moment, during the launch or while
// the backend runs, must leave no process of the backend's tree behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <csignal>
#include <fstream>
#include <random>

#include "windows_runtime/proc_stat.hpp"
#include "windows_runtime/process_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using vexa::testing::eventually;

// Live processes whose environment carries the marker.
std::vector<pid_t> live_with_marker(const std::string& marker) {
    struct Ctx {
        const std::string* marker;
        std::vector<pid_t> found;
    } ctx{&marker, {}};
    vexa::windows_runtime::for_each_proc_pid(
        [](pid_t pid, void* c) {
            auto* state = static_cast<Ctx*>(c);
            vexa::windows_runtime::ProcStat st;
            if (!vexa::windows_runtime::read_proc_stat(pid, st) || vexa::windows_runtime::has_ended(st)) return true;
            std::ifstream env("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
            std::string entry;
            while (std::getline(env, entry, '\0')) {
                if (entry == *state->marker) {
                    state->found.push_back(pid);
                    break;
                }
            }
            return true;
        },
        &ctx);
    return ctx.found;
}

TEST(OrphanFreedom, KillingTheShellAtRandomMomentsLeavesNoBackendProcess) {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delay_us(0, 40000);
    const int rounds = 60;
    for (int round = 0; round < rounds; ++round) {
        std::string marker = "VEXA_ORPHAN_ROUND=" + std::to_string(::getpid()) + "-" + std::to_string(round);
        std::string port = std::to_string(vexa::testing::free_port());
        pid_t shell = ::fork();
        if (shell == 0) {
            ::putenv(marker.data());
            int null_fd = ::open("/dev/null", O_WRONLY);
            ::dup2(null_fd, 1);
            ::execl(SPAWNING_PARENT_PATH, SPAWNING_PARENT_PATH, FAKE_SIDECAR_PATH, port.c_str(), nullptr);
            ::_exit(99);
        }
        ASSERT_GT(shell, 0);
        // Rounds alternate between a random moment inside the launch and a
        // moment once the whole tree runs.
        if (round % 2 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        } else {
            eventually([&] { return live_with_marker(marker).size() >= 11; }, 3s);  // shell, keeper, 1 + 3 + 6
        }
        ::kill(shell, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(shell, &status, 0), shell);
        EXPECT_TRUE(eventually([&] { return live_with_marker(marker).empty(); }, 5s))
            << "round " << round << " left " << live_with_marker(marker).size() << " processes";
    }
}

// A shell started with its standard descriptors closed (a launcher may do
// that) gets 0-2 for the descriptors its launch makes; placing the child's
// own standard descriptors must not overwrite them, or the backend never
// starts.
TEST(ShellWithoutStandardDescriptors, StillLaunchesItsBackendTree) {
    std::string marker = "VEXA_CLOSED_STD=" + std::to_string(::getpid());
    std::string port = std::to_string(vexa::testing::free_port());
    pid_t shell = ::fork();
    if (shell == 0) {
        ::putenv(marker.data());
        for (int fd = 0; fd <= 2; ++fd) ::close(fd);
        ::execl(SPAWNING_PARENT_PATH, SPAWNING_PARENT_PATH, FAKE_SIDECAR_PATH, port.c_str(), nullptr);
        ::_exit(99);
    }
    ASSERT_GT(shell, 0);
    EXPECT_TRUE(eventually([&] { return live_with_marker(marker).size() >= 11; }, 5s))  // shell, keeper, 1 + 3 + 6
        << live_with_marker(marker).size() << " processes";
    int status = 0;
    EXPECT_EQ(::waitpid(shell, &status, WNOHANG), 0) << "the shell stand-in ended: its launch failed";
    ::kill(shell, SIGKILL);
    (void)::waitpid(shell, &status, 0);
    EXPECT_TRUE(eventually([&] { return live_with_marker(marker).empty(); }, 5s));
}

}  // namespace
