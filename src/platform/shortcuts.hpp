// System-wide keyboard shortcuts through passive key grabs on the X root
// window. The handler hears the press and the release; the X server's key
// repeat is suppressed, so holding a combination gives one press. A grab held
// by another client fails with an error naming the accelerator. Use on the UI
// thread; handlers run there.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/accelerator.hpp"
#include "platform/types.hpp"

namespace platform {

class App;

enum class ShortcutState { Pressed, Released };

using ShortcutHandler = std::function<void(const Accelerator& accelerator, ShortcutState state)>;

class GlobalShortcuts {
public:
    static Result<std::unique_ptr<GlobalShortcuts>> create(App& app);
    ~GlobalShortcuts();
    GlobalShortcuts(const GlobalShortcuts&) = delete;
    GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

    // Errors: "invalid accelerator: <text>", "shortcut already registered: <text>",
    // "shortcut <text> is already grabbed by another application".
    Result<void> register_shortcut(std::string_view accelerator, ShortcutHandler handler);
    Result<void> unregister_shortcut(std::string_view accelerator);

    struct Impl;

private:
    explicit GlobalShortcuts(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
