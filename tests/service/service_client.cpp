/*
 * Runs the service binary as a child process and speaks HTTP to it over plain loopback sockets, so
 * a test decides every byte sent. A started ServiceProcess owns the child: launch builds its
 * arguments and environment, spawns it and waits for its health answer, and the destructor ends
 * and reaps it. Requests are assembled as text in send, go out on a connection of their own, and
 * are read back until the peer closes or falls silent; parse_answer then splits the raw bytes. A
 * failed connection travels through the same path as an empty answer with status 0, so callers
 * check the status rather than catch errors.
 */
#include "service/service_client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "support/ascii.hpp"
#include "support/health_wait.hpp"

// POSIX leaves it to the program to declare this variable; launch copies the child's environment
// from it.
extern char** environ;

namespace vexa::test {

namespace {

// Status 0 marks an answer without a complete head or without a space in its first line. The body
// is everything after the head, not measured against Content-Length; raw_exchange_all does that
// cutting itself.
HttpAnswer parse_answer(const std::string& raw) {
    HttpAnswer a;
    // Skip interim 1xx answers.
    std::size_t start = 0;
    while (true) {
        auto head_end = raw.find("\r\n\r\n", start);
        if (head_end == std::string::npos) return a;
        std::string head = raw.substr(start, head_end - start);
        auto sp = head.find(' ');
        if (sp == std::string::npos) return a;
        int status = std::atoi(head.c_str() + sp + 1);
        // For "HTTP/1.1 100 Continue", a blank line, then "HTTP/1.1 200 OK", the first round moves
        // start past the blank line and the second reports 200.
        if (status >= 100 && status < 200) {
            start = head_end + 4;
            continue;
        }
        a.status = status;
        std::size_t pos = head.find("\r\n");
        while (pos != std::string::npos) {
            std::size_t next = head.find("\r\n", pos + 2);
            // pos is at the line break before the header, hence the 2 added. The head was cut
            // before its blank line, so its last header has no break after it and runs to the end.
            std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
            auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                // A header sent twice keeps its last value.
                a.headers[ascii_lowercase(line.substr(0, colon))] = value;
            }
            pos = next;
        }
        a.body = raw.substr(head_end + 4);
        return a;
    }
}

}  // namespace

// A missing header and an empty one both give an empty string; has_header tells them apart.
std::string HttpAnswer::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
}

// The false turns exceptions off, so a body that is not JSON fails the caller's comparison instead
// of throwing out of the test.
Json HttpAnswer::json() const { return Json::parse(body, nullptr, false); }

namespace {

// A connection with the bytes sent (as far as they could be); -1 when none.
int connect_and_send(std::uint16_t port, const std::string& bytes) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // The service may answer and close before it has read everything. Without MSG_NOSIGNAL the
        // next send would raise SIGPIPE and end the test process; here the loop stops and the
        // descriptor is still returned, so an early answer can be read.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    return fd;
}

// Reads until the peer closes or stays quiet for `quiet`, then closes fd.
std::string read_and_close(int fd, std::chrono::milliseconds quiet) {
    std::string raw;
    if (fd < 0) return raw;
    char buf[16384];
    while (true) {
        pollfd p{fd, POLLIN, 0};
        // The timeout starts anew on each round, so `quiet` bounds a single silence and not the
        // whole exchange: an answer sent in pieces 9 s apart is read in full with a limit of 10 s.
        if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) break;
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is the peer's close and a negative value an error such as a reset; both keep the
        // bytes received so far.
        if (n <= 0) break;
        raw.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return raw;
}

std::string read_until_closed(std::uint16_t port, const std::string& bytes,
                              std::chrono::milliseconds quiet = std::chrono::seconds(10)) {
    return read_and_close(connect_and_send(port, bytes), quiet);
}

}  // namespace

SentRequest::SentRequest(std::uint16_t port, const std::string& bytes) : fd_(connect_and_send(port, bytes)) {}

SentRequest::~SentRequest() {
    if (fd_ >= 0) ::close(fd_);
}

HttpAnswer SentRequest::answer(std::chrono::milliseconds quiet) {
    const int fd = fd_;
    // Given up before the read, because read_and_close closes the descriptor. The destructor then
    // has nothing left to close, and a second call reads from -1 and yields status 0.
    fd_ = -1;
    return parse_answer(read_and_close(fd, quiet));
}

HttpAnswer raw_exchange(std::uint16_t port, const std::string& bytes, std::chrono::milliseconds quiet) {
    return parse_answer(read_until_closed(port, bytes, quiet));
}

// The last request should ask for the connection to close, or the read ends only after the default
// ten seconds of silence.
std::vector<HttpAnswer> raw_exchange_all(std::uint16_t port, const std::string& bytes) {
    const std::string raw = read_until_closed(port, bytes);
    std::vector<HttpAnswer> out;
    std::size_t at = 0;
    while (at < raw.size()) {
        auto head_end = raw.find("\r\n\r\n", at);
        if (head_end == std::string::npos) break;
        // Only the head is passed on, blank line included, since the bytes behind it may already
        // belong to the next answer.
        HttpAnswer a = parse_answer(raw.substr(at, head_end + 4 - at));
        if (a.status == 0) break;
        // Without a Content-Length the empty string converts to 0: the body is empty and the next
        // head is expected right after this one.
        std::size_t length = std::strtoul(a.header("content-length").c_str(), nullptr, 10);
        a.body = raw.substr(head_end + 4, length);
        at = head_end + 4 + length;
        out.push_back(std::move(a));
    }
    return out;
}

ServiceFolder make_service_folder() { return std::make_shared<const TempDir>("vexa-service"); }

// Binding to port 0 lets the kernel choose, and getsockname reads its choice. The socket is closed
// before returning, so the number is not reserved; hold_free_loopback_port keeps it bound.
std::uint16_t free_loopback_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

PortHold hold_free_loopback_port() {
    PortHold hold;
    hold.fd = vexa::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Set before the bind, since the option is looked at when the address is claimed.
    const int one = 1;
    ::setsockopt(hold.fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(hold.fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(hold.fd.get(), reinterpret_cast<sockaddr*>(&addr), &len);
    hold.port = ntohs(addr.sin_port);
    return hold;
}

// A port picked free stays held until the service answers on it, so no
// other process's listener can take it in between (the health polls would
// then reach that listener). Should it still be lost, the service exits and
// another free port is tried. A port the test chose itself is never swapped.
std::unique_ptr<ServiceProcess> ServiceProcess::start(Options options) {
    // Settled before the loop, so every attempt runs in the same folder.
    if (!options.folder) options.folder = make_service_folder();
    const bool pick_port = options.port == 0;
    std::string log;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Lives for one attempt: the port is let go only after launch has returned, and a retry
        // holds a new one.
        PortHold hold;
        if (pick_port) {
            hold = hold_free_loopback_port();
            options.port = hold.port;
        }
        bool lost_port = false;
        if (auto p = launch(options, lost_port, log)) return p;
        // Another port helps only when the port was the trouble; any other failure ends the
        // attempts at once.
        if (!pick_port || !lost_port) break;
    }
    ADD_FAILURE() << "vexa-backend did not become healthy; log:\n" << log;
    return nullptr;
}

std::unique_ptr<ServiceProcess> ServiceProcess::launch(const Options& options, bool& lost_port, std::string& log) {
    // The constructor is private, so make_unique cannot reach it. From here on p's destructor
    // stops a spawned child on every early return.
    std::unique_ptr<ServiceProcess> p(new ServiceProcess(options));

    std::string binary = std::string(VEXA_BINARY_DIR) + "/service/vexa-backend";
    std::string port = std::to_string(options.port);
    std::string db = p->db_path();
    std::vector<std::string> args = {binary, "--bind-host", "127.0.0.1", "--bind-port", port, "--db-path", db};
    std::vector<std::string> env;
    // An extra entry replaces the inherited one of its name (HOME, PATH).
    auto overridden = [&](const std::string& entry) {
        // The name keeps its '=', so an extra "HOME=/x" replaces HOME but leaves HOMEDRIVE alone.
        const std::string name = entry.substr(0, entry.find('=') + 1);
        for (const auto& extra : options.extra_env)
            if (extra.rfind(name, 0) == 0) return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Inherited VEXA_ variables are dropped, so the settings of the shell that runs the tests
        // cannot change the service's behaviour.
        if (entry.rfind("VEXA_", 0) == 0 || overridden(entry)) continue;
        env.push_back(entry);
    }
    env.push_back("VEXA_LOCAL_TOKEN=" + options.token);
    env.push_back("VEXA_OWNER_PID=" + std::to_string(options.owner_pid ? *options.owner_pid : ::getpid()));
    env.push_back("VEXA_RUNTIME_DIR=" + p->dir());
    env.push_back("VEXA_DESKTOP_MODE=1");
    env.push_back("VEXA_TEST_CLOCK_FILE=" + p->clock_file());
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
    for (const auto& extra : options.extra_env) env.push_back(extra);
    // These arrays point into the strings of args and env, so neither vector may change before the
    // spawn. Both end in a null pointer, as exec requires.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string log_path = p->dir() + "/backend.log";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Standard output is opened on the log first and standard error is then duplicated from it, so
    // both share one file in writing order. Appending keeps the text of earlier services started
    // in the same folder.
    posix_spawn_file_actions_addopen(&fa, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, p->dir().c_str());
    int rc = posix_spawn(&p->pid_, binary.c_str(), &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        ADD_FAILURE() << "could not start " << binary;
        return nullptr;
    }
    // `gone` polls the child without blocking, so a service that exits ends the wait early. It
    // also reaps the child and sets reaped_, which the lost_port test below relies on.
    const HealthWait wait{.limit = std::chrono::seconds(20),
                          .pause = std::chrono::milliseconds(20),
                          .gone = [&] { return p->wait_exit(std::chrono::milliseconds(0)).has_value(); },
                          .pid = p->pid_};
    if (wait_for_health(options.port, wait)) return p;
    log = p->log_text();
    // Only a service that has exited and logged this message counts as having lost its port; one
    // that merely hangs does not.
    lost_port = p->reaped_ && log.find("could not listen on the bind address") != std::string::npos;
    return nullptr;
}

// The reaped_ check matters because the kernel may give a reaped pid to another process. A child
// that ignores SIGTERM for ten seconds is killed.
ServiceProcess::~ServiceProcess() {
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGTERM);
        if (!wait_exit(std::chrono::seconds(10))) {
            ::kill(pid_, SIGKILL);
            wait_exit(std::chrono::seconds(5));
        }
    }
}

std::string ServiceProcess::log_text() const {
    std::string out;
    int fd = ::open((dir() + "/backend.log").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

HttpAnswer ServiceProcess::send(const Request& r) const {
    std::string bytes = r.method + " " + r.path + " HTTP/1.1\r\n";
    if (!r.omit_host) bytes += "Host: " + r.host.value_or("127.0.0.1:" + std::to_string(options_.port)) + "\r\n";
    if (r.with_token) bytes += "X-Vexa-Local-Token: " + options_.token + "\r\n";
    for (const auto& [name, value] : r.headers) bytes += name + ": " + value + "\r\n";
    // A POST states its length even when empty, as "Content-Length: 0".
    if (!r.body.empty() || r.method == "POST") {
        bytes += "Content-Type: application/json\r\n";
        bytes += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    }
    // Asking for the close lets the reader finish as soon as the answer ends instead of waiting
    // out `quiet`.
    bytes += "Connection: close\r\n\r\n" + r.body;
    return raw_exchange(options_.port, bytes, r.quiet);
}

HttpAnswer ServiceProcess::get(const std::string& path, const std::string& mode) const {
    Request r;
    r.path = path;
    r.headers = {{"X-Vexa-Mode", mode}};
    return send(r);
}

HttpAnswer ServiceProcess::post(const std::string& path, const Json& body, const std::string& mode) const {
    Request r;
    r.method = "POST";
    r.path = path;
    r.body = body.dump();
    r.headers = {{"X-Vexa-Mode", mode}};
    return send(r);
}

void ServiceProcess::advance_clock(std::chrono::milliseconds by) {
    // The file holds the total and not the step: advancing by 1000 ms and then 500 ms writes 1500.
    clock_offset_ += by;
    // Written beside and renamed over, so the service never reads half a number.
    const std::string next = clock_file() + ".next";
    {
        // The inner block closes the stream, which flushes the number before the rename.
        std::ofstream out(next, std::ios::binary | std::ios::trunc);
        out << clock_offset_.count();
    }
    ASSERT_EQ(std::rename(next.c_str(), clock_file().c_str()), 0) << "could not move the service's clock";
}

// Does not reap: wait_exit or the destructor still has to collect the child.
void ServiceProcess::kill_hard() {
    if (pid_ > 0 && !reaped_) ::kill(pid_, SIGKILL);
}

// The status is handed out once; after that the child is reaped and further calls return nothing
// at once. The deadline is checked after waitpid, so a limit of 0 still looks once.
std::optional<int> ServiceProcess::wait_exit(std::chrono::milliseconds limit) {
    if (reaped_) return std::nullopt;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        int status = 0;
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            return status;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace vexa::test
