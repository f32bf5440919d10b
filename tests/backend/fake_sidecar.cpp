// A stand-in for the backend service, for process tests. Its behaviour comes
// from the first argument when that is not an option, else from
// FAKE_SIDECAR_MODE (FAKE_SIDECAR_ONEDIR_MODE when it runs from a folder
// named vexa-backend-onedir), so the same program can misbehave in every way
// the supervision must survive.
//
//   healthy       listen on --bind-host/--bind-port, answer /health with the owner record
//   report        write argv, cwd, environment and open descriptors to
//                 $VEXA_RUNTIME_DIR/report.txt, then behave as healthy
//   never-listen  sleep
//   status-503    answer every request with 503
//   wrong-owner   answer 200 naming pid 1 as owner
//   child-listen  fork a child that listens and answers as healthy (naming itself)
//   exec-listen   fork a child that execs FAKE_SIDECAR_OTHER (another copy) in healthy mode
//   trickle       answer with one byte every 50 ms, never closing
//   exit          exit at once with FAKE_SIDECAR_EXIT_CODE (default 3)
//   tree          fork three children with two grandchildren each; all sleep
//   tree-healthy  tree, and the leader behaves as healthy
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string g_host = "127.0.0.1";
int g_port = 0;

std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

[[noreturn]] void sleep_forever() {
    for (;;) pause();
}

int listen_socket() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(g_port));
    ::inet_pton(AF_INET, g_host.c_str(), &addr.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        std::fprintf(stderr, "fake sidecar: bind %s:%d failed: %s\n", g_host.c_str(), g_port, std::strerror(errno));
        std::exit(4);
    }
    return fd;
}

void read_request(int conn) {
    std::string got;
    char buf[1024];
    while (got.find("\r\n\r\n") == std::string::npos && got.size() < 65536) {
        ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
}

void write_all(int conn, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(conn, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string http(int status, const std::string& body) {
    std::string reason = status == 200 ? "OK" : "Service Unavailable";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

[[noreturn]] void serve(const std::string& mode) {
    int fd = listen_socket();
    for (;;) {
        int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) continue;
        read_request(conn);
        if (mode == "trickle") {
            std::string text = http(200, "{}");
            for (;;) {
                for (char c : text) {
                    if (::send(conn, &c, 1, MSG_NOSIGNAL) != 1) break;
                    ::usleep(50000);
                }
                if (::send(conn, " ", 1, MSG_NOSIGNAL) != 1) break;
            }
            ::close(conn);
            continue;
        }
        std::string owner = env_or("VEXA_OWNER_PID", "0");
        if (mode == "wrong-owner") owner = "1";
        std::string body =
            "{\"status\":\"ok\",\"instance\":{\"owner_pid\":" + owner + ",\"pid\":" + std::to_string(::getpid()) + "}}";
        write_all(conn, http(mode == "status-503" ? 503 : 200, body));
        ::close(conn);
    }
}

// The descriptors are listed first, before the report's own files are open.
void write_report() {
    std::string fds;
    DIR* d = ::opendir("/proc/self/fd");
    int own = ::dirfd(d);
    while (dirent* ent = ::readdir(d)) {
        if (ent->d_name[0] == '.' || std::atoi(ent->d_name) == own) continue;
        char target[4096];
        ssize_t n = ::readlinkat(own, ent->d_name, target, sizeof target - 1);
        target[n > 0 ? n : 0] = '\0';
        fds += std::string("fd=") + ent->d_name + " " + target + "\n";
    }
    ::closedir(d);
    std::string text;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmdline, arg, '\0')) text += "arg=" + arg + "\n";
    char cwd[4096];
    text += std::string("cwd=") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
    for (char** e = environ; *e != nullptr; ++e) text += std::string("env=") + *e + "\n";
    text += fds;
    // Written under a temporary name and renamed, so a reader never sees half a report.
    std::string dir = env_or("VEXA_RUNTIME_DIR", ".");
    {
        std::ofstream out(dir + "/report.tmp");
        out << text;
    }
    std::rename((dir + "/report.tmp").c_str(), (dir + "/report.txt").c_str());
}

void fork_tree() {
    for (int i = 0; i < 3; ++i) {
        if (::fork() == 0) {
            for (int j = 0; j < 2; ++j) {
                if (::fork() == 0) sleep_forever();
            }
            sleep_forever();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    std::string mode;
    int first_option = 1;
    if (argc > 1 && std::strncmp(argv[1], "--", 2) != 0) {
        mode = argv[1];
        first_option = 2;
    }
    for (int i = first_option; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--bind-host") == 0) g_host = argv[i + 1];
        if (std::strcmp(argv[i], "--bind-port") == 0) g_port = std::atoi(argv[i + 1]);
    }
    if (mode.empty()) {
        char self[4096];
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        self[n > 0 ? n : 0] = '\0';
        bool onedir = std::strstr(self, "/vexa-backend-onedir/") != nullptr;
        mode = env_or(onedir ? "FAKE_SIDECAR_ONEDIR_MODE" : "FAKE_SIDECAR_MODE", "healthy");
    }
    if (mode == "report") {
        write_report();
        serve("healthy");
    }
    if (mode == "never-listen") sleep_forever();
    if (mode == "exit") return std::atoi(env_or("FAKE_SIDECAR_EXIT_CODE", "3").c_str());
    if (mode == "tree") {
        fork_tree();
        sleep_forever();
    }
    if (mode == "tree-healthy") {
        fork_tree();
        serve("healthy");
    }
    if (mode == "child-listen") {
        if (::fork() == 0) serve("healthy");
        sleep_forever();
    }
    if (mode == "exec-listen") {
        if (::fork() == 0) {
            std::string other = env_or("FAKE_SIDECAR_OTHER", "");
            std::string port = std::to_string(g_port);
            ::execl(other.c_str(), other.c_str(), "healthy", "--bind-host", g_host.c_str(), "--bind-port", port.c_str(),
                    nullptr);
            std::_Exit(5);
        }
        sleep_forever();
    }
    serve(mode);
}
