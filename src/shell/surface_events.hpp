// The window-event handlers of the surfaces: moves of the cockpit, HALO and
// Ghost (and the HALO's resizes) go to their preference files as rounded
// logical positions; a close request on a detached surface only hides it; the
// main window follows the background-monitoring setting. Every failure here
// is dropped: a window event has no one to report to.
#pragma once

#include "platform/window.hpp"
#include "shell/surface_catalogue.hpp"
#include "shell/surface_context.hpp"

namespace vexa::shell {

// The handler of the surface, or an empty one for the mini cockpit (whose
// close destroys it, so the next open builds it afresh).
platform::WindowEventHandler window_event_handler(SurfaceContext& ctx, Surface surface);

}  // namespace vexa::shell
