// A command context over fakes and a fresh data folder per test.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "commands/dispatch.hpp"
#include "fake_ports.hpp"
#include "prefs/recording_event_sink.hpp"
#include "support/temp_dir.hpp"

namespace vexa::test {

// Joins a CommandContext to fakes that share one call log, so a test can dispatch by name and then
// inspect the effects. The declaration order matters: ctx comes last because it refers to the
// members above it.
struct DispatchHarness {
    std::unique_ptr<TempDir> dir = std::make_unique<TempDir>();
    CallLog log;
    FakeShell shell{log};
    FakeProviderState provider{log};
    FakeRuntimeDoctor doctor{log};
    RecordingEventSink events;
    std::optional<std::string> data_dir_error;
    // Looks up dir on each call, so it sees the folder that reset puts in place. It captures this,
    // so a harness must stay where it was built.
    commands::CommandContext ctx{[this]() -> Result<std::string> {
                                     if (data_dir_error) return fail(ErrorKind::Os, *data_dir_error);
                                     return dir->path();
                                 },
                                 shell,
                                 shell,
                                 shell,
                                 provider,
                                 doctor,
                                 events};

    Result<std::string> call(std::string_view name, std::string_view args, std::string_view window = "main") {
        return commands::dispatch_command(ctx, window, name, args);
    }
    // Planned failures and data_dir_error are kept.
    void reset() {
        dir = std::make_unique<TempDir>();
        log.calls.clear();
        events.events.clear();
    }
};

}  // namespace vexa::test
