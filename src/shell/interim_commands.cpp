/*
 * Dispatches a page's command by name to the matching core function and turns its result into a
 * reply. The arguments are parsed once, checked per command, and only then passed on; a name that
 * matches no branch gets a "not found" error.
 */
#include "shell/interim_commands.hpp"

#include <nlohmann/json.hpp>

#include "shell/app_event_sink.hpp"
#include "shell/core_commands.hpp"

namespace vexa::shell {

namespace {

// Success carries no data, so the page receives null; a failure passes on only its message.
platform::CommandReply answer(const Result<void>& r) {
    return r ? platform::CommandReply::null() : platform::CommandReply::error(r.error().message);
}

platform::CommandReply invalid_args(std::string_view command, std::string_view key) {
    return platform::CommandReply::error("invalid args `" + std::string(key) + "` for command `" +
                                         std::string(command) + "`");
}

}  // namespace

// The handler keeps a reference to the caller's pointer, not a copy, so it can be made before the
// app exists. That pointer variable must outlive the handler and be set before the first call.
platform::CommandHandler interim_core_command_handler(platform::App* const& app, std::string data_dir) {
    return [&app, data_dir = std::move(data_dir)](const platform::CommandCall& call) -> platform::CommandReply {
        // With exceptions off, malformed text yields a discarded value, which the object check
        // below refuses along with arrays and scalars.
        const nlohmann::json args = nlohmann::json::parse(call.args_json, nullptr, false);
        if (!args.is_object()) return platform::CommandReply::error("invalid command arguments");
        AppEventSink events(*app);
        if (call.command == "set_app_mode") {
            const auto it = args.find("mode");
            if (it == args.end() || !it->is_string()) return invalid_args(call.command, "mode");
            return answer(set_app_mode_command(data_dir, it->get_ref<const std::string&>(), events));
        }
        if (call.command == "set_background_monitoring") {
            const auto it = args.find("enabled");
            if (it == args.end() || !it->is_boolean()) return invalid_args(call.command, "enabled");
            return answer(set_background_monitoring_command(it->get<bool>()));
        }
        if (call.command == "set_assistant_context_snapshot") {
            const auto it = args.find("snapshot");
            // Only presence is checked: a snapshot of any JSON type, null included, goes through.
            if (it == args.end()) return invalid_args(call.command, "snapshot");
            return answer(set_assistant_context_snapshot_command(*it, events));
        }
        if (call.command == "load_assistant_context_snapshot")
            return platform::CommandReply::value(load_assistant_context_snapshot_command().dump());
        return platform::CommandReply::error("command " + std::string(call.command) + " not found");
    };
}

}  // namespace vexa::shell
