// libFuzzer target over the command entry: arbitrary names, windows and
// argument bytes must never crash, hang or throw, and every successful
// reply must be JSON text. Built with clang as its own target.
//
// Input: byte 0 picks the window (bit 0) and whether the name comes from the
// input (bit 1, up to the first newline) or from the table (byte 1); the
// rest is the arguments text.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "commands/dispatch.hpp"
#include "fake_ports.hpp"
#include "prefs/recording_event_sink.hpp"

namespace {

struct Harness {
    std::string dir;
    vexa::test::CallLog log;
    vexa::test::FakeShell shell{log};
    vexa::test::FakeProviderState provider{log};
    vexa::test::FakeRuntimeDoctor doctor{log};
    vexa::test::RecordingEventSink events;
    vexa::commands::CommandContext ctx{
        [this]() -> vexa::Result<std::string> { return dir; }, shell, shell, shell, provider, doctor, events};

    Harness() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vexa-dispatch-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
    }
    ~Harness() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

Harness& harness() {
    static Harness h;
    return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Harness& h = harness();
    h.log.calls.clear();
    h.events.events.clear();

    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::uint8_t mode = data[0];
    std::string_view window = (mode & 1) ? "ghost" : "main";
    std::string_view rest = input.substr(1);
    std::string name;
    if (mode & 2) {
        auto newline = rest.find('\n');
        name = std::string(rest.substr(0, newline));
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    } else {
        auto names = vexa::commands::page_command_names();
        name = std::string(names[static_cast<std::uint8_t>(rest[0]) % names.size()]);
        rest = rest.substr(1);
    }

    auto reply = vexa::commands::dispatch_command(h.ctx, window, name, rest);
    if (reply) {
        if (!nlohmann::json::accept(*reply)) std::abort();
    } else if (reply.error().message.empty()) {
        std::abort();
    }
    for (const auto& [event, payload] : h.events.events)
        if (event.empty() || !nlohmann::json::accept(payload)) std::abort();
    return 0;
}
