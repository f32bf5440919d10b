#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "app_state/backend_state.hpp"
#include "backend/first_output_watch.hpp"
#include "backend/health.hpp"
#include "backend/spawn_contract.hpp"
#include "support/log_rotation.hpp"
#include "support/temp_dir.hpp"
#include "support/unique_fd.hpp"

namespace vexa::backend {
namespace {

using namespace std::chrono_literals;
using Seen = FirstOutputWatch::Seen;

// Appends as the child's standard error does, through its own descriptor.
void append(const std::string& path, const std::string& text) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::write(fd.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The bounds below are only how long a broken watch would keep a test
// waiting: every written case is decided by events already queued.
TEST(FirstOutputWatch, SeesTheLogWrittenEvenBeforeTheWaitBegins) {
    test::TempDir dir("first-output");
    auto watch = FirstOutputWatch::start(dir.path(), std::string(kBackendErrorLog));
    ASSERT_TRUE(watch) << watch.error().message;
    append(dir.file(std::string(kBackendErrorLog)), "[vexa-backend] listening on 127.0.0.1:1\n");
    EXPECT_EQ(watch->wait(10s), Seen::Written);
    EXPECT_EQ(watch->wait(10s), Seen::Written) << "once written, always written";
}

TEST(FirstOutputWatch, TheLogsRotationAndOtherFilesAreNoWord) {
    test::TempDir dir("first-output");
    append(dir.file(std::string(kBackendErrorLog)), "the last run's lines\n");
    auto watch = FirstOutputWatch::start(dir.path(), std::string(kBackendErrorLog));
    ASSERT_TRUE(watch) << watch.error().message;
    // What the spawn does before the child runs: both logs moved aside and made afresh.
    ASSERT_TRUE(open_fresh_log(dir.path(), kBackendOutputLog));
    ASSERT_TRUE(open_fresh_log(dir.path(), kBackendErrorLog));
    append(dir.file(std::string(kBackendOutputLog)), "on standard output\n");
    append(dir.file("backend.stderr.log.other"), "a neighbour\n");
    EXPECT_EQ(watch->wait(50ms), Seen::Quiet);
    append(dir.file(std::string(kBackendErrorLog)), "[vexa-backend] listening on 127.0.0.1:1\n");
    EXPECT_EQ(watch->wait(10s), Seen::Written);
}

// A socket bound to a free loopback port that listens only when asked.
struct LatePort {
    UniqueFd fd{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port = 0;
    LatePort() {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
            ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
    }
    void listen_now() { ASSERT_EQ(::listen(fd.get(), 4), 0); }
    int connections_waiting() {
        int count = 0;
        (void)::fcntl(fd.get(), F_SETFL, O_NONBLOCK);
        while (UniqueFd(::accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC))) ++count;
        return count;
    }
};

// The cue runs once, with the pause as its bound, and the first poll comes
// after it: here the port starts listening inside the cue, and the one poll
// the wait makes (no child is recorded, so it ends after it) reaches it.
TEST(FirstPollCue, TheFirstPollIsAskedOnlyOnceTheCueIsDone) {
    LatePort late;
    ASSERT_NE(late.port, 0);
    app_state::BackendState state;  // no child: the wait ends after its first poll
    std::vector<std::chrono::milliseconds> cues;
    const auto waited = wait_for_backend_health(state, late.port, 20s, [&](std::chrono::milliseconds bound) {
        cues.push_back(bound);
        late.listen_now();
    });
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().message, "Vexa backend process was stopped before it became healthy on 127.0.0.1:" +
                                          std::to_string(late.port) + ".");
    EXPECT_EQ(cues, std::vector<std::chrono::milliseconds>{kHealthPollPause});
    EXPECT_EQ(late.connections_waiting(), 1) << "the first poll came after the cue";
}

}  // namespace
}  // namespace vexa::backend
