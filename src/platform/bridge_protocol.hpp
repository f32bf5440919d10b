// The text formats on the page bridge, kept free of GTK so they can be tested
// alone. Messages travel as JSON text both ways (the engine's object mode is
// an order of magnitude slower).
//
// page -> native: {"cmd": "<name>", "args": {...}}
// native -> page: {"ok": true, "value": <json>} or {"ok": false, "error": "<text>"}
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/types.hpp"

namespace platform {

struct BridgeMessage {
    std::string command;
    std::string args_json;  // the args object re-serialised; "{}" when absent or null
};

// Fails (InvalidInput, fixed message) on text that is not JSON, not an object,
// without a text "cmd", or with "args" that is neither absent, null nor an object.
Result<BridgeMessage> decode_bridge_message(std::string_view text);

// `value_json` must be JSON text; invalid text becomes an error envelope.
std::string encode_ok_envelope(std::string_view value_json);
std::string encode_error_envelope(std::string_view message);

// A JSON string literal (quotes included) for any UTF-8 text; invalid UTF-8
// bytes are replaced, so the result is always safe to splice into script.
std::string json_string_literal(std::string_view text);

// The script that delivers one event into a page through the shim.
// `payload_json` must be JSON text (checked by the caller).
std::string event_dispatch_script(std::string_view event, std::string_view payload_json);

// The page-side shim for one window: defines window.__NATIVE_BRIDGE__ with the
// window's label and the framework commands it was granted. `handler_name` is
// the script message handler the shim posts to.
std::string bridge_shim_script(std::string_view window_label, std::span<const std::string> granted_commands,
                               std::string_view handler_name);

}  // namespace platform
