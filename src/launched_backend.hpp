// The backend supervision the shipped shell uses: the sidecar found beside
// the executable, launched with the local token and waited for until healthy,
// stopped with confirmation on the way out. Part of the process entry: it
// joins the shell's supervision interface to the backend layer, which the
// shell itself does not import.
#pragma once

#include <memory>
#include <string>

#include "shell/backend_supervision.hpp"

namespace vexa::shell {

std::unique_ptr<BackendSupervision> make_launched_backend(std::string identifier);

}  // namespace vexa::shell
