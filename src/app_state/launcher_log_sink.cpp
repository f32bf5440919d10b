/*
 * Passes log lines to the installed sink, or to standard error when none is set; a mutex guards
 * the shared sink.
 */
#include "app_state/launcher_log_sink.hpp"

#include <cstdio>
#include <mutex>
#include <string>

namespace vexa::app_state {

namespace {

std::mutex& sink_mutex() {
    static std::mutex m;
    return m;
}

LauncherLogSink& sink_slot() {
    static LauncherLogSink sink;
    return sink;
}

void write_to_stderr(std::string_view message) {
    // One buffer and one fwrite keep the text and its line feed together.
    std::string line(message);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

void set_launcher_log_sink(LauncherLogSink sink) {
    std::lock_guard lock(sink_mutex());
    sink_slot() = std::move(sink);
}

void launcher_log(std::string_view message) {
    LauncherLogSink sink;
    {
        std::lock_guard lock(sink_mutex());
        // Copied so a concurrent replacement can't destroy the function while it runs.
        sink = sink_slot();
    }
    // Called outside the lock: a sink may take its time writing the file.
    if (sink) {
        sink(message);
    } else {
        write_to_stderr(message);
    }
}

}  // namespace vexa::app_state
