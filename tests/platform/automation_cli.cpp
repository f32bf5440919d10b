// Command-line client of the test automation channel, for scripts:
//   platform_automation SOCKET LABEL 'return document.title'   -> prints the value's JSON
//   platform_automation SOCKET --windows                       -> prints the window list
// Exits 1 with the error on standard error when the request fails.
#include <cstdio>
#include <cstring>

#include "platform/automation.hpp"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[2], "--windows") == 0) {
        const auto answer = platform::automation_request(argv[1], R"({"op":"windows"})");
        if (!answer) {
            std::fprintf(stderr, "%s\n", answer.error().message.c_str());
            return 1;
        }
        std::printf("%s\n", answer->c_str());
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SOCKET LABEL SCRIPT | SOCKET --windows\n", argv[0]);
        return 2;
    }
    const auto value = platform::automation_eval(argv[1], argv[2], argv[3]);
    if (!value) {
        std::fprintf(stderr, "%s\n", value.error().message.c_str());
        return 1;
    }
    std::printf("%s\n", value->c_str());
    return 0;
}
