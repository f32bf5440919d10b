#include "support/health_wait.hpp"

#include <thread>

#include "support/http_client.hpp"

namespace vexa::test {

bool wait_for_health(std::uint16_t port, const HealthWait& wait) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    while (std::chrono::steady_clock::now() < deadline) {
        HttpClient client(port, {.connect_timeout = 200ms});
        if (auto r = client.get("/health"); r && r->status == 200) return true;
        if (wait.gone && wait.gone()) return false;
        std::this_thread::sleep_for(wait.pause);
    }
    return false;
}

}  // namespace vexa::test
