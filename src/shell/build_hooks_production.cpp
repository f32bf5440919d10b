/*
 * Supplies hooks that add nothing: no extra services, and nullptr for no replacement supervision.
 */
#include "shell/build_hooks.hpp"

#include "shell/backend_supervision.hpp"

namespace vexa::shell {

void start_build_specific_services(platform::App&) {}

std::unique_ptr<BackendSupervision> build_specific_backend() { return nullptr; }

}  // namespace vexa::shell
