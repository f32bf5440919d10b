// The shell's own managed states, each one value behind its own mutex. Locks
// are held only to copy, replace or assign the value; nobody holds two at once
// or holds one while emitting an event or touching a file.
//
// - BackgroundMonitoringState: whether closing the main window only hides it.
// - AssistantContextState: the last assistant snapshot a page published.
// - InstanceListenerState: the bound sentinel listener, from process entry
//   until the start-up worker hands it to the listener thread.
// (The API base and the backend record live in app_state, below the shell,
// because the backend supervision reads them too.)
#pragma once

#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/unique_fd.hpp"

namespace vexa::shell {

class BackgroundMonitoringState {
public:
    // True when the flag changed.
    bool set(bool enabled) {
        std::lock_guard lock(mutex_);
        return std::exchange(enabled_, enabled) != enabled;
    }
    bool enabled() const {
        std::lock_guard lock(mutex_);
        return enabled_;
    }

private:
    mutable std::mutex mutex_;
    bool enabled_ = false;
};

class AssistantContextState {
public:
    void store(nlohmann::json snapshot) {
        std::lock_guard lock(mutex_);
        snapshot_ = std::move(snapshot);
    }
    // The stored snapshot, or JSON null when none was stored.
    nlohmann::json load() const {
        std::lock_guard lock(mutex_);
        return snapshot_ ? *snapshot_ : nlohmann::json(nullptr);
    }

private:
    mutable std::mutex mutex_;
    std::optional<nlohmann::json> snapshot_;
};

class InstanceListenerState {
public:
    void put(UniqueFd listener) {
        std::lock_guard lock(mutex_);
        listener_ = std::move(listener);
    }
    // Moves the listener out, leaving the state empty (an invalid fd when it
    // was taken before).
    UniqueFd take() {
        std::lock_guard lock(mutex_);
        return std::move(listener_);
    }

private:
    std::mutex mutex_;
    UniqueFd listener_;
};

// The process's one instance of each, alive until the process ends.
BackgroundMonitoringState& background_monitoring_state();
AssistantContextState& assistant_context_state();
InstanceListenerState& instance_listener_state();

}  // namespace vexa::shell
