// The engine hands the desktop's settings (animations, theme, fonts, cursor
// blink) to its pages from an object of the app's process that it makes
// together with its display object. Left to itself it makes that at the
// first page load, when it asks a GL display in this process for a render
// node. Told the render node up front (WEBKIT_WEB_RENDER_DEVICE_FILE), it
// never asks, the object is never made, and the pages never learn the
// settings: prefers-reduced-motion stays "no-preference" whatever the
// desktop asks. The engine's own GPU page makes the display object without
// a GL display, so a view made only to load it, and dropped once it is in,
// brings the settings to every page.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/gobject_ptr.hpp"

namespace platform {

struct EngineSettingsLink {
    bool started = false;
    GObjectPtr<WebKitWebView> view;  // held until its page is in or fails
};

// Starts the link once, where the render node is given: a view of its own
// (in a web process of its own, so the app's pages never wait behind it)
// loads the GPU page.
void link_engine_settings(WebKitWebContext* context, EngineSettingsLink& link);

}  // namespace platform
