#include "platform/bridge_protocol.hpp"

#include <nlohmann/json.hpp>

#include "platform/bridge.hpp"

namespace platform {
namespace {

using nlohmann::json;

constexpr std::string_view kShimTemplate = R"JS((function () {
  "use strict";
  if (window.__NATIVE_BRIDGE__) return;
  var label = @LABEL@;
  var granted = new Set(@GRANTED@);
  var known = new Set(@KNOWN@);
  var port = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers[@HANDLER@];
  if (!port) return;
  var post = port.postMessage.bind(port);
  var listeners = new Map();
  var nextId = 1;
  var malformed = "malformed reply from the native side";

  function message(e) {
    if (e && typeof e.message === "string") return e.message;
    return String(e);
  }

  function invoke(command, args) {
    return new Promise(function (resolve, reject) {
      if (typeof command !== "string" || command.length === 0) {
        reject("command name must be a non-empty string");
        return;
      }
      if (known.has(command) && !granted.has(command)) {
        reject(command + " not allowed on window " + label);
        return;
      }
      var text;
      try {
        text = JSON.stringify({ cmd: command, args: args === undefined ? {} : args });
      } catch (e) {
        reject("command arguments are not serialisable: " + message(e));
        return;
      }
      post(text).then(function (reply) {
        var envelope;
        try { envelope = JSON.parse(reply); } catch (e) { reject(malformed); return; }
        if (envelope && envelope.ok === true) resolve(envelope.value);
        else if (envelope && envelope.ok === false && typeof envelope.error === "string") reject(envelope.error);
        else reject(malformed);
      }, function (e) { reject(message(e)); });
    });
  }

  function listen(event, handler) {
    if (typeof event !== "string" || typeof handler !== "function")
      return Promise.reject("listen needs an event name and a handler function");
    var id = nextId++;
    var forEvent = listeners.get(event);
    if (!forEvent) { forEvent = new Map(); listeners.set(event, forEvent); }
    forEvent.set(id, handler);
    return Promise.resolve(function () {
      var current = listeners.get(event);
      if (current) current.delete(id);
    });
  }

  function dispatch(event, payload) {
    var forEvent = listeners.get(event);
    if (!forEvent) return;
    Array.from(forEvent.values()).forEach(function (handler) {
      try { handler(payload); } catch (e) { console.error("event handler for " + event + " failed:", e); }
    });
  }

  var currentWindow = Object.freeze({
    label: label,
    startDragging: function () { return invoke(@START_DRAGGING@, {}).then(function () {}); },
    startResizeDragging: function (direction) {
      return invoke(@START_RESIZE_DRAGGING@, { direction: direction }).then(function () {});
    },
    minimize: function () { return invoke(@MINIMIZE@, {}).then(function () {}); },
    setSize: function (size) {
      return invoke(@SET_SIZE@, { width: size && size.width, height: size && size.height }).then(function () {});
    },
    innerSize: function () { return invoke(@INNER_SIZE@, {}); },
    scaleFactor: function () { return invoke(@SCALE_FACTOR@, {}); },
    isVisible: function () { return invoke(@IS_VISIBLE@, {}); },
    onResized: function (handler) { return listen(@RESIZED_EVENT@, handler); },
    onDragDrop: function (handler) { return listen(@DRAG_DROP_EVENT@, handler); }
  });

  // Another window by label, for its visibility; an absent one reads not visible.
  function getWindow(other) {
    if (typeof other !== "string" || other.length === 0) return Promise.resolve(null);
    return Promise.resolve(Object.freeze({
      label: other,
      isVisible: function () { return invoke(@IS_VISIBLE@, { label: other }); }
    }));
  }

  Object.defineProperty(window, "__NATIVE_BRIDGE__", {
    value: Object.freeze({ invoke: invoke, listen: listen, window: currentWindow, getWindow: getWindow, __dispatch: dispatch }),
    writable: false, enumerable: false, configurable: false
  });
})();
)JS";

void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string string_array(std::span<const std::string> items) {
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        out += json_string_literal(items[i]);
    }
    return out + "]";
}

}  // namespace

std::string json_string_literal(std::string_view text) {
    return json(std::string(text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

Result<BridgeMessage> decode_bridge_message(std::string_view text) {
    json parsed = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return vexa::fail(ErrorKind::InvalidInput, "bridge message is not valid JSON");
    if (!parsed.is_object()) return vexa::fail(ErrorKind::InvalidInput, "bridge message is not a JSON object");
    const auto cmd = parsed.find("cmd");
    if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
        return vexa::fail(ErrorKind::InvalidInput, "bridge message has no command name");
    BridgeMessage message;
    message.command = cmd->get<std::string>();
    const auto args = parsed.find("args");
    if (args == parsed.end() || args->is_null()) {
        message.args_json = "{}";
    } else if (args->is_object()) {
        message.args_json = args->dump(-1, ' ', false, json::error_handler_t::replace);
    } else {
        return vexa::fail(ErrorKind::InvalidInput, "command arguments must be a JSON object");
    }
    return message;
}

std::string encode_ok_envelope(std::string_view value_json) {
    if (!json::accept(value_json.begin(), value_json.end()))
        return encode_error_envelope("command returned a value that is not valid JSON");
    std::string out;
    out.reserve(value_json.size() + 24);
    out += R"({"ok":true,"value":)";
    out += value_json;
    out += '}';
    return out;
}

std::string encode_error_envelope(std::string_view message) {
    return R"({"ok":false,"error":)" + json_string_literal(message) + "}";
}

std::string event_dispatch_script(std::string_view event, std::string_view payload_json) {
    std::string out = "window.__NATIVE_BRIDGE__&&window.__NATIVE_BRIDGE__.__dispatch(";
    out += json_string_literal(event);
    out += ',';
    out += payload_json;
    out += ");";
    return out;
}

std::string bridge_shim_script(std::string_view window_label, std::span<const std::string> granted_commands,
                               std::string_view handler_name) {
    const std::vector<std::string> known(std::begin(window_command::kAll), std::end(window_command::kAll));
    std::string script(kShimTemplate);
    replace_all(script, "@LABEL@", json_string_literal(window_label));
    replace_all(script, "@GRANTED@", string_array(granted_commands));
    replace_all(script, "@KNOWN@", string_array(known));
    replace_all(script, "@HANDLER@", json_string_literal(handler_name));
    replace_all(script, "@START_DRAGGING@", json_string_literal(window_command::kStartDragging));
    replace_all(script, "@START_RESIZE_DRAGGING@", json_string_literal(window_command::kStartResizeDragging));
    replace_all(script, "@MINIMIZE@", json_string_literal(window_command::kMinimize));
    replace_all(script, "@SET_SIZE@", json_string_literal(window_command::kSetSize));
    replace_all(script, "@INNER_SIZE@", json_string_literal(window_command::kInnerSize));
    replace_all(script, "@SCALE_FACTOR@", json_string_literal(window_command::kScaleFactor));
    replace_all(script, "@IS_VISIBLE@", json_string_literal(window_command::kIsVisible));
    replace_all(script, "@RESIZED_EVENT@", json_string_literal(kWindowResizedEvent));
    replace_all(script, "@DRAG_DROP_EVENT@", json_string_literal(kWindowDragDropEvent));
    return script;
}

}  // namespace platform
