#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/automation.hpp"
#include "shell/backend_supervision.hpp"
#include "shell/build_hooks.hpp"

namespace vexa::shell {

namespace {

// Reports a backend healthy on a port the test chose, without launching one.
class StandInBackend : public BackendSupervision {
public:
    explicit StandInBackend(std::uint16_t port) : port_(port) {}
    BackendLaunchOutcome launch_and_wait_healthy() override { return BackendLaunchOutcome{port_, false, ""}; }
    void stop_recorded_backend() override {}
    void wait_for_backend_cleanup() override {}

private:
    std::uint16_t port_;
};

}  // namespace

// VEXA_TEST_AUTOMATION_SOCKET names the socket; without it nothing is served.
void start_build_specific_services(platform::App& app) {
    const char* socket_path = std::getenv("VEXA_TEST_AUTOMATION_SOCKET");
    if (socket_path == nullptr || socket_path[0] == '\0') return;
    auto server = platform::AutomationServer::start(app, socket_path);
    if (!server) {
        std::fprintf(stderr, "[vexa-desktop] test automation unavailable: %s\n", server.error().message.c_str());
        return;
    }
    // Serves until the process ends.
    static std::unique_ptr<platform::AutomationServer> kept = std::move(*server);
}

// VEXA_TEST_STANDIN_BACKEND_PORT=<port> replaces the backend launch.
std::unique_ptr<BackendSupervision> build_specific_backend() {
    const char* text = std::getenv("VEXA_TEST_STANDIN_BACKEND_PORT");
    if (text == nullptr) return nullptr;
    std::uint16_t port = 0;
    const char* end = text + std::strlen(text);
    if (auto [ptr, ec] = std::from_chars(text, end, port); ec != std::errc() || ptr != end || port == 0) return nullptr;
    return std::make_unique<StandInBackend>(port);
}

}  // namespace vexa::shell
