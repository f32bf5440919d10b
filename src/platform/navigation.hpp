// The navigation hook: asked before every navigation of a web view (top
// frame and subframes) and before every new-window request (window.open,
// target=_blank). A denied request is cancelled without telling the page; a
// navigation answered Download is fetched as a download (the window's
// download handler decides where it goes) and never shown.
// New windows are never opened by the framework, whatever the answer: the
// hook only lets the caller log or refuse them consistently.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/url.hpp"

namespace platform {

enum class NavigationKind { Navigation, NewWindow };
enum class NavigationDecision { Allow, Deny, Download };

struct NavigationRequest {
    std::string_view window_label;
    std::string_view url;       // as the engine gives it
    std::optional<Url> parsed;  // nullopt when it does not parse
    NavigationKind kind = NavigationKind::Navigation;
};

// Called on the UI thread.
using NavigationHandler = std::function<NavigationDecision(const NavigationRequest&)>;

}  // namespace platform
