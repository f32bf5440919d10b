/*
 * Polls a backend's health address until the expected process answers. Each round makes one
 * request with a new client, checks status and pid, then asks whether the process has ended before
 * pausing.
 */
#include "support/health_wait.hpp"

#include <thread>

#include <nlohmann/json.hpp>

#include "support/http_client.hpp"

namespace vexa::test {

namespace {

bool answered_by(const HttpReply& reply, pid_t pid) {
    // Parsing without exceptions turns a bad body into a discarded value, which is no object and
    // so counts as no answer.
    const auto body = nlohmann::json::parse(reply.body, nullptr, false);
    const auto* instance = body.is_object() && body.contains("instance") ? &body["instance"] : nullptr;
    return instance && instance->is_object() && instance->contains("pid") && (*instance)["pid"].is_number_integer() &&
           (*instance)["pid"].get<long long>() == pid;
}

}  // namespace

bool wait_for_health(std::uint16_t port, const HealthWait& wait) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + wait.limit;
    while (std::chrono::steady_clock::now() < deadline) {
        HttpClient client(port, {.connect_timeout = 200ms});
        if (auto r = client.get("/health"); r && r->status == 200 && answered_by(*r, wait.pid)) return true;
        // Asked only after a failed try, so an answer that already arrived still wins.
        if (wait.gone && wait.gone()) return false;
        std::this_thread::sleep_for(wait.pause);
    }
    return false;
}

}  // namespace vexa::test
