// Test helpers for the running vexa-backend: start it on a free loopback
// port in a temporary folder, and talk raw HTTP/1.1 to it (so tests control
// every header, including a wrong or empty Host).
#pragma once

#include <sys/types.h>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include "support/temp_dir.hpp"
#include "support/unique_fd.hpp"

namespace vexa::test {

using Json = nlohmann::json;

struct HttpAnswer {
    int status = 0;                              // 0: no answer
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;

    bool has_header(const std::string& lower_name) const { return headers.count(lower_name) != 0; }
    std::string header(const std::string& lower_name) const;
    Json json() const;  // discarded value when the body is not JSON
};

// Sends the bytes on a fresh connection and reads until the server closes it
// (or says nothing for `quiet`).
HttpAnswer raw_exchange(std::uint16_t port, const std::string& bytes,
                        std::chrono::milliseconds quiet = std::chrono::seconds(10));
// The same for several requests in a row: every answer in order, each body
// as long as its Content-Length (so no answer to HEAD among them).
std::vector<HttpAnswer> raw_exchange_all(std::uint16_t port, const std::string& bytes);

// A request already sent whose answer is read later: once constructed, the
// service has the bytes, so a test can order what it does next after them
// instead of sleeping until the service has probably read them.
class SentRequest {
public:
    SentRequest(std::uint16_t port, const std::string& bytes);
    ~SentRequest();
    SentRequest(const SentRequest&) = delete;
    SentRequest& operator=(const SentRequest&) = delete;
    // Reads until the service closes the connection (once).
    HttpAnswer answer(std::chrono::milliseconds quiet = std::chrono::seconds(10));

private:
    int fd_ = -1;
};

struct Request {
    std::string method = "GET";
    std::string path = "/";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> host;  // default "127.0.0.1:<port>"; "" sends an empty Host
    bool omit_host = false;
    bool with_token = true;
    // How long the answer may keep the connection silent (a request that
    // waits on a slow peer needs longer).
    std::chrono::milliseconds quiet = std::chrono::seconds(10);
};

// A service's folder, shared by the test and each service started in it, and
// removed with everything in it when the last of them lets go: a test can
// restart the service in it, or read its files once the service stopped.
using ServiceFolder = std::shared_ptr<const TempDir>;
ServiceFolder make_service_folder();

std::uint16_t free_loopback_port();

// A free loopback port kept bound (SO_REUSEADDR, never listening) while the
// hold lives: the kernel gives it to no other port-0 bind and no outgoing
// connection, while the service's own bind (SO_REUSEADDR too) still works.
struct PortHold {
    vexa::UniqueFd fd;
    std::uint16_t port = 0;
};
PortHold hold_free_loopback_port();

class ServiceProcess {
public:
    struct Options {
        ServiceFolder folder;            // default: a fresh one
        std::optional<pid_t> owner_pid;  // default: this test process
        std::string token = std::string(64, 'a');
        std::uint16_t port = 0;  // default: a free port
        // NAME=value entries added to the service's environment (replacing
        // an inherited entry of the same name).
        std::vector<std::string> extra_env;
    };

    // Starts the binary and waits until /health answers 200 (or fails the test).
    static std::unique_ptr<ServiceProcess> start(Options options);
    static std::unique_ptr<ServiceProcess> start() { return start(Options{}); }
    ~ServiceProcess();

    HttpAnswer send(const Request& request) const;
    HttpAnswer get(const std::string& path, const std::string& mode = "live") const;
    HttpAnswer post(const std::string& path, const Json& body, const std::string& mode = "live") const;

    pid_t pid() const { return pid_; }
    std::uint16_t port() const { return options_.port; }
    const std::string& token() const { return options_.token; }
    const ServiceFolder& folder() const { return options_.folder; }
    const std::string& dir() const { return options_.folder->path(); }
    std::string db_path() const { return dir() + "/vexa.db"; }
    std::string log_text() const;

    // Moves the service's clock (wall and monotonic) ahead, as if that much
    // time had passed: what expires after it has expired at the next request.
    void advance_clock(std::chrono::milliseconds by);

    void kill_hard();
    // The exit status (as waitpid reports it), or nothing when still running at the deadline.
    std::optional<int> wait_exit(std::chrono::milliseconds limit);

private:
    // One try on options.port; lost_port says the service could not bind it.
    static std::unique_ptr<ServiceProcess> launch(const Options& options, bool& lost_port, std::string& log);
    explicit ServiceProcess(Options o) : options_(std::move(o)) {}
    std::string clock_file() const { return dir() + "/test-clock-offset-ms"; }
    Options options_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::chrono::milliseconds clock_offset_{0};
};

}  // namespace vexa::test
