// A temporary bundle and data folder for launch tests: copies of the fake
// sidecar (or the real backend) placed where the resolution looks, an
// isolated identity, and a launcher log captured in memory.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app_state/launcher_log_sink.hpp"
#include "backend/backend_stop.hpp"
#include "backend/launch_loop.hpp"
#include "windows_runtime/process_fixture.hpp"

namespace vexa::testing {

// A test places a sidecar in the bundle, sets the mode variable and launches with config(). The
// launch records its process in state_, where TearDown finds whatever the test has not taken out
// itself.
class LaunchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = make_temp_dir();
        bundle_ = root_ / "bundle";
        data_ = root_ / "data";
        std::filesystem::create_directories(bundle_);
        app_state::set_launcher_log_sink([this](std::string_view line) {
            std::lock_guard lock(log_mutex_);
            log_.emplace_back(line);
        });
    }
    void TearDown() override {
        // The backend is stopped before its folder is removed, and while the sink is still
        // attached. The sink is then detached because it captures this fixture, which is about to
        // be destroyed.
        if (auto taken = backend::take_backend_process(state_)) backend::stop_backend_process_tree(std::move(*taken));
        app_state::set_launcher_log_sink({});
        std::filesystem::remove_all(root_);
        ::unsetenv("FAKE_SIDECAR_MODE");
        ::unsetenv("FAKE_SIDECAR_ONEDIR_MODE");
    }

    // A real copy is needed, not a link: the fake sidecar picks its mode variable from
    // /proc/self/exe, which would show a link's target.
    void place(const std::filesystem::path& relative, const std::string& source = FAKE_SIDECAR_PATH) {
        std::filesystem::create_directories((bundle_ / relative).parent_path());
        std::filesystem::copy_file(source, bundle_ / relative, std::filesystem::copy_options::overwrite_existing);
    }

    // The callbacks capture the fixture and state points into it, so a config must not outlive the
    // test.
    backend::BackendLaunchConfig config(std::chrono::milliseconds health_limit = std::chrono::seconds(20)) {
        backend::BackendLaunchConfig c;
        c.identifier = "com.vexa.monitor.isolated-test";
        c.app_data_dir = [this]() -> Result<std::filesystem::path> { return data_; };
        c.local_token = std::string(64, 'a');
        c.search_roots = [this]() -> Result<backend::SidecarSearchRoots> {
            return backend::SidecarSearchRoots{bundle_, std::nullopt};
        };
        c.health_limit = health_limit;
        c.state = &state_;
        return c;
    }

    std::vector<std::string> log() {
        // Returns a copy, so logged() searches without the lock. Calling either while holding
        // log_mutex_ would deadlock.
        std::lock_guard lock(log_mutex_);
        return log_;
    }
    bool logged(const std::string& fragment) {
        for (const auto& line : log())
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path root_, bundle_, data_;
    app_state::BackendState state_;
    std::mutex log_mutex_;
    std::vector<std::string> log_;
};

}  // namespace vexa::testing
