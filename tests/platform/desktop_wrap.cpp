/*
 * Replaces the first run of a test binary with the same command line under xvfb-run and
 * dbus-run-session, with an environment variable marking the wrapped run.
 */
#include "platform/desktop_wrap.hpp"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform_test {

void ensure_wrapped(int argc, char** argv) {
    if (std::getenv("PLATFORM_TEST_WRAPPED")) return;
    ::setenv("PLATFORM_TEST_WRAPPED", "1", 1);
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", "dbus-run-session", "--"};
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    // execvp needs a null-terminated array; the pointers stay valid because args no longer
    // changes.
    raw.push_back(nullptr);
    ::execvp(raw[0], raw.data());
    std::perror("execvp xvfb-run");
    std::exit(127);
}

}  // namespace platform_test
