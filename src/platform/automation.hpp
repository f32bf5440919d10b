// A test-only automation channel (linked only into test builds, from the
// vexa_platform_automation library): a Unix socket that evaluates script in a
// window by label and answers with the result. One JSON request per line,
// one JSON answer per line:
//
//   {"op":"eval","label":"main","script":"return document.title"}
//     -> {"ok":true,"value":"Dashboard"}   (the script is an async function body)
//   {"op":"windows"} -> {"ok":true,"value":[{"label":"main","visible":true,
//                        "warm_up_returns_refused":0,
//                        "requested_size":{"width":1280,"height":800}}, ...]}
//                       (times the view was kept from going back to the
//                       engine's warm-up page; the inner size last asked of
//                       the window, which the window system applies later)
//   {"op":"drop","label":"main","uris":["file:///home/u/site"]} -> {"ok":true,"value":null}
//                       (what a drop of those URIs on the window's view sends its page)
//   failures         -> {"ok":false,"error":"window not found: x"}
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace platform {

class App;

class AutomationServer {
public:
    // Binds `socket_path` (mode 0600, replacing a stale socket) and serves on
    // the UI thread's loop. Must be called on the UI thread.
    static Result<std::unique_ptr<AutomationServer>> start(App& app, const std::string& socket_path);
    ~AutomationServer();
    AutomationServer(const AutomationServer&) = delete;
    AutomationServer& operator=(const AutomationServer&) = delete;

    struct Impl;

private:
    explicit AutomationServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// Client side for tests: sends one request line and returns the answer line.
Result<std::string> automation_request(const std::string& socket_path, std::string_view request_json,
                                       std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
// Convenience: eval and return the value's JSON text, or the error.
Result<std::string> automation_eval(const std::string& socket_path, std::string_view label, std::string_view script,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

}  // namespace platform
