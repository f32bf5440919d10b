// The application queries, the event channel and the menu and tray areas.
#include <webkit2/webkit2.h>

#include "platform/app_impl.hpp"
#include "platform/framework_args.hpp"
#include "platform/framework_handlers.hpp"

namespace platform::framework {

using nlohmann::json;

CommandReply app_name(const FrameworkCall& call) { return answer(call.info.name); }
CommandReply app_version(const FrameworkCall& call) { return answer(call.info.version); }
CommandReply app_identifier(const FrameworkCall& call) { return answer(call.info.identifier); }

// The web engine's version: what the pages run on.
CommandReply app_framework_version(const FrameworkCall&) {
    return answer(std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
                  std::to_string(webkit_get_micro_version()));
}

// Nothing tells a program started from a build folder which package it came
// from, so the kind is unknown.
CommandReply app_bundle_type(const FrameworkCall&) { return CommandReply::null(); }

// Application-level events (a back button, a reopened dock icon) do not exist
// here, so a listener is accepted and never called.
CommandReply app_register_listener(const FrameworkCall& call) {
    if (!string_arg(call, "event")) return refuse(call, "event must be a text");
    return CommandReply::null();
}
CommandReply app_remove_listener(const FrameworkCall& call) {
    if (!string_arg(call, "event")) return refuse(call, "event must be a text");
    return CommandReply::null();
}

namespace {

std::optional<std::string> event_name(const FrameworkCall& call) {
    auto name = string_arg(call, "event");
    if (!name || name->empty()) return std::nullopt;
    return name;
}

std::string payload_text(const FrameworkCall& call) {
    const json* payload = member(call, "payload");
    return payload ? payload->dump(-1, ' ', false, json::error_handler_t::replace) : "null";
}

}  // namespace

CommandReply event_emit(const FrameworkCall& call) {
    const auto event = event_name(call);
    if (!event) return refuse(call, "event must be a non-empty text");
    if (!call.app) return refuse(call, "the application is not running");
    return answer_or_error(call.app->emit(*event, payload_text(call)));
}

CommandReply event_emit_to(const FrameworkCall& call) {
    const auto event = event_name(call);
    if (!event) return refuse(call, "event must be a non-empty text");
    std::optional<std::string> label = string_arg(call, "target");
    if (const json* target = member(call, "target"); target && target->is_object()) {
        const auto it = target->find("label");
        if (it != target->end() && it->is_string()) label = it->get<std::string>();
    }
    if (!label) return refuse(call, "target must name a window");
    if (!call.app) return refuse(call, "the application is not running");
    return answer_or_error(call.app->emit_to(*label, *event, payload_text(call)));
}

// The shim delivers every event a window receives to its own listeners, so
// listening needs no native record; the id only has to be unique.
CommandReply event_listen(const FrameworkCall& call) {
    if (!event_name(call)) return refuse(call, "event must be a non-empty text");
    if (!call.app) return refuse(call, "the application is not running");
    return answer(++call.app->impl().next_listener_id);
}

CommandReply event_unlisten(const FrameworkCall& call) {
    if (!event_name(call)) return refuse(call, "event must be a non-empty text");
    return CommandReply::null();
}

CommandReply built_natively(const FrameworkCall& call) {
    return refuse(call, "menus and trays are built by the application itself on this platform");
}

}  // namespace platform::framework
