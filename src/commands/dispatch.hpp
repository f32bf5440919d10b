// The one handler of page commands. A page calls a command by name with a
// JSON object of named arguments; the table binds them by key and kind,
// runs the body on the calling (UI) thread and answers with the reply's
// JSON text, or with a plain message the page's call rejects with:
//   - an unknown name:            command_not_found_text(name)
//   - an argument not bindable:   invalid_args_text(name, key, reason); the body does not run
//   - a failing body:             the body's own message, unchanged
// Nothing is remembered between calls. Malformed input never throws.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/arguments.hpp"
#include "commands/command_context.hpp"
#include "support/result.hpp"

namespace vexa::commands {

// The 42 command names, in table order.
std::span<const std::string_view> page_command_names();
// Whole-name, case-sensitive match; no trimming or prefixes.
bool is_page_command(std::string_view name);

// `window_label` is the calling window; only the Ghost window may read a
// source evidence file. Answers compact JSON text ("null" for nothing).
Result<std::string> dispatch_command(CommandContext& ctx, std::string_view window_label, std::string_view name,
                                     std::string_view args_json);

}  // namespace vexa::commands
