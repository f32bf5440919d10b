/*
 * Maps a command name sent by a page to the function that runs it and turns the result into JSON
 * text. dispatch_command finds the entry, parses the arguments, and calls the entry's body with
 * both and the window's label. The body binds its arguments first and then calls a port or a
 * preference function, so a binding failure returns before anything is changed. The name list and
 * the membership test are derived from the same table, so a command added there is known to all
 * three.
 */
#include "commands/dispatch.hpp"

#include <array>
#include <exception>

#include "commands/pref_commands.hpp"
#include "prefs/record_json.hpp"

namespace vexa::commands {

namespace {

// What one body gets for one call. It holds references and a view only, so it must not outlive the
// dispatch that built it.
struct Call {
    CommandContext& ctx;
    const Arguments& args;
    std::string_view window_label;
};

using Reply = Result<std::string>;
using Body = Reply (*)(Call&);

// The body is a plain function pointer, so the table's lambdas cannot capture; whatever they need
// has to arrive through Call.
struct Entry {
    std::string_view name;
    Body run;
};

// A command with nothing to return still answers with valid JSON, the text null. A failure is
// passed on with its own error, not reworded.
Reply null_reply(Result<void> done) {
    if (!done) return fail(done.take_error());
    return std::string("null");
}

Reply json_reply(Result<Json> value) {
    if (!value) return fail(value.take_error());
    return prefs::dump_compact(*value);
}

// The text is wrapped as a JSON string, so quotes and control characters are escaped: a"b leaves
// here as "a\"b". Returning it bare would not be JSON.
Reply text_reply(Result<std::string> text) {
    if (!text) return fail(text.take_error());
    return prefs::dump_compact(Json(std::move(*text)));
}

// Declares the variable in the body and, on failure, returns the error from that body's lambda. It
// expands to more than one step, so it belongs at block level, not under an if without braces.
#define VEXA_BIND(var, expr) VEXA_ASSIGN_OR_RETURN(auto var, expr)

// Arguments are bound in the listed order and the first failure wins.
const std::array<Entry, 42> kTable{{
    // App mode and shared state.
    {"set_app_mode",
     [](Call& c) -> Reply {
         VEXA_BIND(mode, c.args.text("mode"));
         return null_reply(c.ctx.shared_state.set_app_mode(mode));
     }},
    {"set_background_monitoring",
     [](Call& c) -> Reply {
         VEXA_BIND(enabled, c.args.boolean("enabled"));
         return null_reply(c.ctx.shared_state.set_background_monitoring(enabled));
     }},
    {"set_assistant_context_snapshot",
     [](Call& c) -> Reply {
         // Read as a plain value, so a null snapshot is handed on to the shared state, while a
         // call without the key is refused.
         VEXA_BIND(snapshot, c.args.value("snapshot"));
         return null_reply(c.ctx.shared_state.set_assistant_context_snapshot(snapshot));
     }},
    {"load_assistant_context_snapshot",
     [](Call& c) -> Reply { return json_reply(c.ctx.shared_state.load_assistant_context_snapshot()); }},

    // Surfaces.
    {"show_main_window", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.show_main_window()); }},
    {"open_detached_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.open_detached_cockpit()); }},
    {"hide_detached_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.hide_detached_cockpit()); }},
    {"toggle_detached_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.toggle_detached_cockpit()); }},
    {"open_mini_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.open_mini_cockpit()); }},
    {"hide_mini_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.hide_mini_cockpit()); }},
    {"open_halo_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.open_halo_cockpit()); }},
    {"hide_halo_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.hide_halo_cockpit()); }},
    {"toggle_halo_cockpit", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.toggle_halo_cockpit()); }},
    {"open_ghost_window", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.open_ghost_window()); }},
    {"hide_ghost_window_cmd", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.hide_ghost_window()); }},
    {"open_detached_assistant", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.open_detached_assistant()); }},
    {"hide_detached_assistant", [](Call& c) -> Reply { return null_reply(c.ctx.surfaces.hide_detached_assistant()); }},

    // Surface geometry.
    {"resize_cockpit",
     [](Call& c) -> Reply {
         // The order decides which error the page sees: with a textual width and no height, the
         // complaint is about width. A call with only height 300 binds, leaving width and
         // placement empty.
         VEXA_BIND(width, c.args.optional_number("width"));
         VEXA_BIND(height, c.args.number("height"));
         VEXA_BIND(placement, c.args.optional_text("placement"));
         return null_reply(c.ctx.surfaces.resize_cockpit(width, height, placement));
     }},
    {"resize_mini_cockpit",
     [](Call& c) -> Reply {
         // Required here, unlike the width of resize_cockpit: null or an absent key is refused.
         VEXA_BIND(width, c.args.number("width"));
         return null_reply(c.ctx.surfaces.resize_mini_cockpit(width));
     }},
    {"resize_assistant",
     [](Call& c) -> Reply {
         VEXA_BIND(height, c.args.number("height"));
         return null_reply(c.ctx.surfaces.resize_assistant(height));
     }},

    // Desktop integration.
    {"send_native_notification",
     [](Call& c) -> Reply {
         VEXA_BIND(title, c.args.text("title"));
         // An absent body and a null one both arrive as empty; an empty string stays a present,
         // empty text.
         VEXA_BIND(body, c.args.optional_text("body"));
         // The port returns a plain object, not a Result, so once the arguments are bound a
         // notification that did not go out is still a successful reply whose object tells the
         // outcome.
         return prefs::dump_compact(c.ctx.desktop.send_native_notification(title, body));
     }},
    {"get_autostart_state", [](Call& c) -> Reply { return prefs::dump_compact(c.ctx.desktop.get_autostart_state()); }},
    {"set_autostart_state",
     [](Call& c) -> Reply {
         VEXA_BIND(enabled, c.args.boolean("enabled"));
         return prefs::dump_compact(c.ctx.desktop.set_autostart_state(enabled));
     }},
    {"open_external_url",
     [](Call& c) -> Reply {
         VEXA_BIND(url, c.args.text("url"));
         return null_reply(c.ctx.desktop.open_external_url(url));
     }},
    {"read_system_clipboard_text",
     [](Call& c) -> Reply { return text_reply(c.ctx.desktop.read_system_clipboard_text()); }},

    // Preference files.
    {"load_cockpit_prefs", [](Call& c) -> Reply { return load_cockpit_prefs(c.ctx); }},
    {"save_cockpit_prefs",
     [](Call& c) -> Reply {
         // The reader's own message becomes the reason in the refusal, under the key "prefs", and
         // the save is not reached unless the whole record was read.
         VEXA_BIND(payload, c.args.record("prefs", prefs::read_cockpit_prefs_payload));
         return save_cockpit_prefs(c.ctx, payload);
     }},
    {"load_halo_prefs", [](Call& c) -> Reply { return load_halo_prefs(c.ctx); }},
    {"save_halo_prefs",
     [](Call& c) -> Reply {
         VEXA_BIND(halo, c.args.record("prefs", prefs::read_halo_prefs));
         return save_halo_prefs(c.ctx, std::move(halo));
     }},
    {"load_ghost_prefs", [](Call& c) -> Reply { return load_ghost_prefs(c.ctx); }},
    {"save_ghost_prefs",
     [](Call& c) -> Reply {
         VEXA_BIND(ghost, c.args.record("prefs", prefs::read_ghost_prefs));
         return save_ghost_prefs(c.ctx, std::move(ghost));
     }},

    // Display preferences, project scope and source evidence.
    {"load_cockpit_display_prefs", [](Call& c) -> Reply { return load_cockpit_display_prefs(c.ctx); }},
    {"save_cockpit_display_prefs",
     [](Call& c) -> Reply {
         // Only checked to be a map, with no record reader as for the other preferences, so its
         // contents go to the save function as the page sent them.
         VEXA_BIND(display, c.args.object("prefs"));
         return save_cockpit_display_prefs(c.ctx, display);
     }},
    {"load_cockpit_project_scope", [](Call& c) -> Reply { return load_cockpit_project_scope(c.ctx); }},
    {"save_cockpit_project_scope",
     [](Call& c) -> Reply {
         VEXA_BIND(scope, c.args.record("scope", prefs::read_cockpit_project_scope));
         return save_cockpit_project_scope(c.ctx, scope);
     }},
    {"load_ghost_source_evidence", [](Call& c) -> Reply { return load_ghost_source_evidence(c.ctx); }},
    {"save_ghost_source_evidence",
     [](Call& c) -> Reply {
         // Any JSON value binds, null included; judging its shape is left to the save function.
         VEXA_BIND(store, c.args.value("store"));
         return save_ghost_source_evidence(c.ctx, store);
     }},
    {"read_ghost_source_evidence_file",
     [](Call& c) -> Reply {
         VEXA_BIND(path, c.args.text("path"));
         // The one body that passes on the calling window's label, and it does not hand over the
         // context.
         return read_ghost_source_evidence_file(c.window_label, path);
     }},

    // Provider limits.
    {"load_provider_state",
     [](Call& c) -> Reply {
         VEXA_BIND(mode, c.args.text("mode"));
         return json_reply(c.ctx.provider_state.load_provider_state(mode));
     }},
    {"load_provider_state_with_revision",
     [](Call& c) -> Reply {
         VEXA_BIND(mode, c.args.text("mode"));
         return json_reply(c.ctx.provider_state.load_provider_state_with_revision(mode));
     }},
    {"save_provider_state",
     [](Call& c) -> Reply {
         VEXA_BIND(mode, c.args.text("mode"));
         // A null state is a legitimate value here and reaches the store; leaving the key out is
         // refused.
         VEXA_BIND(state, c.args.value("state"));
         // Keys are matched exactly, so this one must keep its camel case: base_policy_revision
         // would be ignored and the save would run with an empty base.
         VEXA_BIND(base, c.args.optional_text("basePolicyRevision"));
         return text_reply(c.ctx.provider_state.save_provider_state(mode, state, base));
     }},

    // Runtime doctor.
    {"load_runtime_doctor_context",
     [](Call& c) -> Reply { return prefs::dump_compact(c.ctx.runtime_doctor.load_runtime_doctor_context()); }},
}};

#undef VEXA_BIND

// Copied from the table, in table order, so the table must be defined above. The size 42 appears
// in both arrays and has to follow the number of entries: a larger one would leave a last entry
// with an empty name and a null function, which a lookup of "" would find.
const std::array<std::string_view, 42> kNames = [] {
    std::array<std::string_view, 42> names{};
    for (std::size_t i = 0; i < kTable.size(); ++i) names[i] = kTable[i].name;
    return names;
}();

// A linear search with exact, case-sensitive comparison. If a name were listed twice, the first
// entry would win and the second would never run.
const Entry* find_entry(std::string_view name) {
    for (const auto& e : kTable)
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace

// The span views an array that lives as long as the program, so callers may keep it.
std::span<const std::string_view> page_command_names() { return kNames; }

bool is_page_command(std::string_view name) { return find_entry(name) != nullptr; }

Result<std::string> dispatch_command(CommandContext& ctx, std::string_view window_label, std::string_view name,
                                     std::string_view args_json) {
    // The name is looked up before the arguments are parsed, so an unknown command with malformed
    // arguments is reported as not found.
    const Entry* entry = find_entry(name);
    if (entry == nullptr) return fail(ErrorKind::InvalidInput, command_not_found_text(name));
    // The bridge must never see an exception; the bodies return failures as
    // values, so this only guards against the unexpected (memory exhaustion).
    try {
        // Malformed arguments do not stop the call here. A body that binds none, such as
        // show_main_window, still runs; the others fail at their first binding.
        Arguments args(name, args_json);
        Call call{ctx, args, window_label};
        return entry->run(call);
    } catch (const std::exception&) {
        // The exception's own text is left out; the page learns only which command failed. The
        // action may already have been partly carried out by then, since nothing is rolled back
        // here.
        return fail(ErrorKind::Other, "command " + std::string(name) + " failed unexpectedly");
    }
}

}  // namespace vexa::commands
