// Desktop tests re-run themselves under a virtual display and a private
// session bus the first time they start, so `ctest` needs no wrapper.
#pragma once

namespace platform_test {
// Call first in main-like start-up; returns only inside the wrapped run.
void ensure_wrapped(int argc, char** argv);
}  // namespace platform_test
