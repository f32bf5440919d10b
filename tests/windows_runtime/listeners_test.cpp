/*
 * Checks how a local port is traced to its listeners, from parsing the kernel's socket tables up
 * to deciding whether a listener belongs to the launched backend. The first tests hold the table
 * readers against fixed rows and against sockets opened here; the next ones turn a port into
 * process ids and names. The fixture tests start the fake backend on a free port and ask about
 * ownership. Where the fake is meant to listen, they first wait for a process id to appear on the
 * port, since an earlier question would find no listener.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <tuple>

#include "windows_runtime/listeners.hpp"
#include "windows_runtime/listening_sockets.hpp"
#include "windows_runtime/process_fixture.hpp"
#include "windows_runtime/spawn.hpp"
#include "windows_runtime/terminate.hpp"

namespace vexa::windows_runtime {
namespace {

using namespace std::chrono_literals;
using vexa::testing::eventually;

const std::string kFake = FAKE_SIDECAR_PATH;

TEST(TcpTable, ReadsListenersOnLoopbackAndWildcardOnly) {
    const char* v4 =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 0 100 0 0 10 "
        "0\n"
        "   1: 00000000:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 222 1 0 100 0 0 10 "
        "0\n"
        "   2: 0A00000A:1F40 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 333 1 0 100 0 0 10 "
        "0\n"
        "   3: 0100007F:1F40 0100007F:C000 01 00000000:00000000 00:00000000 00000000  1000        0 444 1 0 100 0 0 10 "
        "0\n"
        "garbage line\n";
    auto rows = parse_tcp_table(v4, false);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].listening && rows[0].loopback_or_wildcard && rows[0].port == 8000 && rows[0].inode == 111);
    EXPECT_TRUE(rows[1].loopback_or_wildcard);
    EXPECT_FALSE(rows[2].loopback_or_wildcard) << "a LAN address is not seen";
    EXPECT_FALSE(rows[3].listening);
    // An IPv6 address is four 32-bit words, each in that same byte order, so the final 1 of ::1
    // shows as 01000000.
    const char* v6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000001000000:1F40 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 555 1 0 100 0 0 10 0\n"
        "   1: 00000000000000000000000000000000:1F40 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 666 1 0 100 0 0 10 0\n";
    auto rows6 = parse_tcp_table(v6, true);
    ASSERT_EQ(rows6.size(), 2u);
    EXPECT_FALSE(rows6[0].loopback_or_wildcard) << "[::1] takes no IPv4 connection";
    EXPECT_TRUE(rows6[1].loopback_or_wildcard) << "[::] may take IPv4 connections";
}

// For a socket, fstat gives the same inode number as the inode column of the /proc tables, which
// ties a row to a descriptor held here.
std::uint64_t inode_of(const UniqueFd& fd) {
    struct stat st {};
    return ::fstat(fd.get(), &st) == 0 ? st.st_ino : 0;
}

// A file that cannot be opened reads as empty text, as /proc/net/tcp6 may on a system without
// IPv6.
std::string read_all(const char* path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The kernel's answer holds what the /proc tables hold for the port: each
// listener once, with its inode and whether it takes IPv4 loopback
// connections; a connected socket on the port is no listener.
TEST(ListeningSockets, MatchTheProcTables) {
    const auto port = vexa::testing::free_port();
    auto loopback = vexa::testing::listen_on(port, "127.0.0.1");
    ASSERT_TRUE(loopback.valid());
    auto ipv6_loopback = vexa::testing::listen_on(port, "::1");
    UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // The connection completes in the listen queue without an accept, which leaves a connected
    // socket on the port that must not be counted.
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    const auto other = vexa::testing::free_port();
    auto wildcard6 = vexa::testing::listen_on(other, "::", false);

    // Rows are compared as sets of these three values, so order plays no part. Sets also hide
    // duplicates; the row counts further down are what show that a listener is returned once.
    auto key = [](const ListenerRow& r) { return std::tuple(r.inode, r.loopback_or_wildcard, r.port); };
    for (std::uint16_t wanted : {port, other}) {
        auto asked = read_listening_sockets(wanted);
        ASSERT_TRUE(asked) << asked.error().message;
        std::set<std::tuple<std::uint64_t, bool, std::uint16_t>> from_kernel, from_proc;
        for (const auto& row : *asked) {
            EXPECT_TRUE(row.listening);
            from_kernel.insert(key(row));
        }
        for (bool ipv6 : {false, true})
            for (const auto& row : parse_tcp_table(read_all(ipv6 ? "/proc/net/tcp6" : "/proc/net/tcp"), ipv6))
                if (row.listening && row.port == wanted) from_proc.insert(key(row));
        EXPECT_EQ(from_kernel, from_proc);
    }
    EXPECT_TRUE(read_listening_sockets(port)->size() >= 1);
    // From here on order matters: the IPv4 listener is expected first and the IPv6 one after it.
    EXPECT_EQ(key(read_listening_sockets(port)->front()), std::tuple(inode_of(loopback), true, port));
    if (ipv6_loopback.valid()) {
        auto rows = *read_listening_sockets(port);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(key(rows[1]), std::tuple(inode_of(ipv6_loopback), false, port)) << "[::1] takes no IPv4 connection";
    }
    if (wildcard6.valid()) {
        auto rows = *read_listening_sockets(other);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].loopback_or_wildcard) << "[::] may take IPv4 connections";
    }
}

// The host is matched exactly: localhost is accepted in the next test, but LOCALHOST is refused
// here, as is an empty name. A refusal is an error, not an empty list.
TEST(ListenerPids, OnlyLocalHostsAreInspected) {
    for (const char* host : {"LOCALHOST", "::1", "10.0.0.1", ""}) {
        auto ids = read_local_listener_pids(host, 8000);
        ASSERT_FALSE(ids);
        EXPECT_EQ(ids.error().message, "only local IPv4 listener inspection is supported");
    }
}

TEST(ListenerPids, FindsThisProcessOnceAndNothingOnAFreePort) {
    auto port = vexa::testing::free_port();
    auto none = read_local_listener_pids("127.0.0.1", port);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    auto a = vexa::testing::listen_on(port, "127.0.0.1");
    ASSERT_TRUE(a.valid());
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto ids = read_local_listener_pids(host, port);
        ASSERT_TRUE(ids);
        EXPECT_EQ(*ids, std::vector<std::uint32_t>{static_cast<std::uint32_t>(::getpid())});
    }
    auto inspection = inspect_port_listeners("127.0.0.1", port);
    ASSERT_TRUE(inspection.ok()) << inspection.error;
    ASSERT_EQ(inspection.listeners.size(), 1u);
    EXPECT_EQ(inspection.listeners[0].pid, std::to_string(::getpid()));
    EXPECT_EQ(inspection.listeners[0].image_path, std::filesystem::read_symlink("/proc/self/exe").string());
    // This is the file name of the test program, so renaming that program means changing this
    // line. At 29 characters it is longer than the 15 the kernel keeps as a process's short name.
    EXPECT_EQ(inspection.listeners[0].process_name, "windows_runtime_listener_test");
}

// Gives each test its own folder, log and port. A backend held in a test body is destroyed before
// TearDown runs, so its job is released before the folder is removed.
class OwnershipTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = vexa::testing::make_temp_dir();
        out_ = UniqueFd(::open((dir_ / "out.log").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
        port_ = vexa::testing::free_port();
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Both output streams share one log. The check is an EXPECT because ASSERT returns without a
    // value and cannot be used in a function that returns one.
    BackendProcess start(const std::string& mode, EnvironmentChanges env = {}) {
        LaunchDescription d;
        d.program = kFake;
        d.arguments = {mode, "--bind-host", "127.0.0.1", "--bind-port", std::to_string(port_)};
        d.environment_changes = std::move(env);
        auto child = spawn_backend_in_job(d, out_.get(), out_.get());
        EXPECT_TRUE(child) << child.error().message;
        return std::move(*child);
    }

    // The one listener's id, once the port is held.
    std::uint32_t wait_for_listener() {
        // A failed read counts as no listener yet and is tried again. If none appears in time the
        // result is 0, which callers compare against.
        std::vector<std::uint32_t> ids;
        eventually([&] {
            auto r = read_local_listener_pids("127.0.0.1", port_);
            ids = r ? *r : std::vector<std::uint32_t>{};
            return !ids.empty();
        });
        return ids.empty() ? 0 : ids[0];
    }

    std::filesystem::path dir_;
    UniqueFd out_;
    std::uint16_t port_ = 0;
};

TEST_F(OwnershipTest, TheBackendItselfListeningIsOwned) {
    auto backend = start("healthy");
    auto pid = wait_for_listener();
    EXPECT_EQ(pid, backend.pid);
    auto owned = listener_is_owned_by_backend(backend, "127.0.0.1", port_, pid);
    ASSERT_TRUE(owned) << owned.error().message;
    EXPECT_TRUE(*owned);
    // A process id that does not hold the port gives a plain false; errors are kept for questions
    // that could not be answered.
    auto wrong_pid = listener_is_owned_by_backend(backend, "127.0.0.1", port_, pid + 1);
    ASSERT_TRUE(wrong_pid);
    EXPECT_FALSE(*wrong_pid);
}

// The listener need not be the process that was launched: a descendant in the job counts too, as
// long as it runs the same executable.
TEST_F(OwnershipTest, AChildOfTheBackendRunningTheSameExecutableIsOwned) {
    auto backend = start("child-listen");
    auto pid = wait_for_listener();
    ASSERT_NE(pid, 0u);
    EXPECT_NE(pid, backend.pid);
    auto owned = listener_is_owned_by_backend(backend, "127.0.0.1", port_, pid);
    ASSERT_TRUE(owned) << owned.error().message;
    EXPECT_TRUE(*owned);
}

// The copy has the same bytes as the fake, so only its path makes it another executable. It is
// inside the job, which leaves the executable as the sole ground for the refusal.
TEST_F(OwnershipTest, AListenerOfAnotherExecutableInTheJobIsNotOwned) {
    auto other = dir_ / "other-backend";
    std::filesystem::copy_file(kFake, other);
    EnvironmentChanges env;
    env["FAKE_SIDECAR_OTHER"] = other.string();
    auto backend = start("exec-listen", env);
    auto pid = wait_for_listener();
    ASSERT_NE(pid, 0u);
    // The port may be held before the process shows the copy as its image, so the ownership
    // question waits for that change.
    ASSERT_TRUE(eventually([&] {
        auto img = process_image_path_by_pid(static_cast<pid_t>(pid));
        return img && *img == other.string();
    }));
    EXPECT_TRUE(process_is_in_backend_job(backend, static_cast<pid_t>(pid)));
    auto owned = listener_is_owned_by_backend(backend, "127.0.0.1", port_, pid);
    ASSERT_TRUE(owned) << owned.error().message;
    EXPECT_FALSE(*owned);
}

TEST_F(OwnershipTest, AForeignListenerOrASecondListenerIsNotOwned) {
    auto backend = start("never-listen");
    auto foreign = vexa::testing::listen_on(port_);
    ASSERT_TRUE(foreign.valid());
    auto self = static_cast<std::uint32_t>(::getpid());
    auto owned = listener_is_owned_by_backend(backend, "127.0.0.1", port_, self);
    ASSERT_TRUE(owned);
    EXPECT_FALSE(*owned) << "this process is outside the backend's job";
    // A port without a listener is not owned either, even when asked with the backend's own id,
    // and this is no error.
    auto empty_port = listener_is_owned_by_backend(backend, "127.0.0.1", vexa::testing::free_port(), backend.pid);
    ASSERT_TRUE(empty_port);
    EXPECT_FALSE(*empty_port);
}

// The backend still listens and its id is right, yet the answer must be false: with a second
// listener on the port, holding it is no longer the backend's alone.
TEST_F(OwnershipTest, ABackendSharingThePortWithAForeignWildcardListenerIsNotOwned) {
    auto backend = start("healthy");
    auto pid = wait_for_listener();
    ASSERT_EQ(pid, backend.pid);
    // SO_REUSEADDR lets a wildcard socket sit beside the loopback one on Linux
    // only when both set it; the fake does, and so does this listener.
    auto wildcard = vexa::testing::listen_on(port_, "0.0.0.0");
    if (!wildcard.valid()) GTEST_SKIP() << "the system refused the second listener";
    auto owned = listener_is_owned_by_backend(backend, "127.0.0.1", port_, pid);
    ASSERT_TRUE(owned);
    EXPECT_FALSE(*owned);
}

}  // namespace
}  // namespace vexa::windows_runtime
