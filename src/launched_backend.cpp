/*
 * Adapts the backend layer's launch, stop and cleanup functions to the shell's supervision
 * interface, translating its result types on the way.
 */
#include "launched_backend.hpp"

#include <variant>

#include "backend/backend_stop.hpp"
#include "backend/launch_loop.hpp"
#include "shell/data_dir.hpp"
#include "shell/local_token.hpp"

namespace vexa::shell {

namespace {

class LaunchedBackend : public BackendSupervision {
public:
    explicit LaunchedBackend(std::string identifier) : identifier_(std::move(identifier)) {}

    BackendLaunchOutcome launch_and_wait_healthy() override {
        backend::BackendLaunchConfig config;
        config.identifier = identifier_;
        // The identifier is copied into the callback, so the callback does not depend on this
        // object. A failure to prepare the folder is passed on as the callback's error.
        config.app_data_dir = [id = identifier_]() -> Result<std::filesystem::path> {
            VEXA_ASSIGN_OR_RETURN(std::string dir, ensure_app_data_dir(id));
            return std::filesystem::path(dir);
        };
        config.local_token = local_token();
        const auto result = backend::launch_backend_and_wait_healthy(config);
        if (const auto* healthy = std::get_if<backend::BackendLaunchOutcome>(&result))
            return BackendLaunchOutcome{healthy->port, false, ""};
        const auto& error = std::get<backend::BackendLaunchError>(result);
        // No port marks a failed launch. The flag needs both conditions: a cancelled launch
        // without a spawn error still reports false.
        return BackendLaunchOutcome{std::nullopt, error.spawn_error && error.cancelled, error.message};
    }

    void stop_recorded_backend() override {
        // The process is moved out of the record before it is stopped; with none recorded, this
        // does nothing.
        if (auto process = backend::take_backend_process()) backend::stop_backend_process_tree(std::move(*process));
    }

    void wait_for_backend_cleanup() override { backend::wait_for_backend_cleanup(); }

private:
    std::string identifier_;
};

}  // namespace

std::unique_ptr<BackendSupervision> make_launched_backend(std::string identifier) {
    return std::make_unique<LaunchedBackend>(std::move(identifier));
}

}  // namespace vexa::shell
