// What differs between the production shell and the test shell beyond the
// identity: the test shell serves the automation channel the desktop tests
// drive it through, and can stand a fixed port in for the backend launch so
// the window-side tests run without a backend. Each executable links exactly
// one definition of these.
#pragma once

#include <memory>

namespace platform {
class App;
}

namespace vexa::shell {

class BackendSupervision;

// Called once on the UI thread as the run loop starts.
void start_build_specific_services(platform::App& app);

// A supervision that replaces the real one in this build, or nullptr.
std::unique_ptr<BackendSupervision> build_specific_backend();

}  // namespace vexa::shell
