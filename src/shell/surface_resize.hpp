// The resize page commands: clamp the asked size, set it in logical units and,
// for the cockpit's "topCenter" placement, centre it below the primary
// monitor's top edge. A window that does not exist is success.
#pragma once

#include <optional>
#include <string>

#include "shell/surface_context.hpp"

namespace vexa::shell {

Result<void> resize_cockpit(SurfaceContext& ctx, std::optional<double> width, double height,
                            const std::optional<std::string>& placement);
Result<void> resize_mini_cockpit(SurfaceContext& ctx, double width);
Result<void> resize_assistant(SurfaceContext& ctx, double height);

}  // namespace vexa::shell
