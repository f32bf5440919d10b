// The command bridge as the embedding program sees it. A page calls
// `__NATIVE_BRIDGE__.invoke(name, args)`; the framework dispatches the call on
// the UI thread and always answers the page with an envelope, which the
// page-side shim turns into a resolved value or a rejection with the plain
// error text.
//
// Commands whose name begins with "plugin:" are the framework's own (window
// operations such as "plugin:window|set_size"); they are checked against the
// app's framework command table (framework.hpp), in the page's shim and again
// natively, and run by the table's handler. Every other command goes to the
// caller's CommandHandler and is open to every window.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace platform {

struct CommandCall {
    std::string_view window_label;
    std::string_view command;
    std::string_view args_json;  // always a JSON object's text ("{}" when the page gave none)
};

// ok: `text` is the value's JSON text ("null", "{\"a\":1}").
// error: `text` is the plain message the page's promise rejects with.
struct CommandReply {
    bool ok = true;
    std::string text = "null";

    static CommandReply value(std::string json_text) { return CommandReply{true, std::move(json_text)}; }
    static CommandReply null() { return CommandReply{true, "null"}; }
    static CommandReply error(std::string message) { return CommandReply{false, std::move(message)}; }
};

// Runs on the UI thread, synchronously; must not throw.
using CommandHandler = std::function<CommandReply(const CommandCall&)>;

// The framework commands the page-side window API uses.
namespace window_command {
inline constexpr std::string_view kStartDragging = "plugin:window|start_dragging";
inline constexpr std::string_view kStartResizeDragging = "plugin:window|start_resize_dragging";
inline constexpr std::string_view kMinimize = "plugin:window|minimize";
inline constexpr std::string_view kSetSize = "plugin:window|set_size";
inline constexpr std::string_view kInnerSize = "plugin:window|inner_size";
inline constexpr std::string_view kScaleFactor = "plugin:window|scale_factor";
inline constexpr std::string_view kIsVisible = "plugin:window|is_visible";
inline constexpr std::string_view kAll[] = {kStartDragging, kStartResizeDragging, kMinimize, kSetSize,
                                            kInnerSize,     kScaleFactor,         kIsVisible};
}  // namespace window_command

// The event the framework sends to a window when its inner size changed;
// payload {"width", "height"} in physical pixels. The shim's onResized listens to it.
inline constexpr std::string_view kWindowResizedEvent = "platform://window-resized";

// The event the framework sends to a window when files or folders were
// dropped on its web view; payload {"paths": [absolute local paths]} (drops
// without a local path send nothing). The shim's onDragDrop listens to it.
inline constexpr std::string_view kWindowDragDropEvent = "platform://drag-drop";

// The event the framework sends to a window when it becomes fully covered
// by other windows or stops being so; payload {"obscured": bool}. The engine
// keeps a covered page "visible" and its frames running, so a page that
// draws for show stops on this. The X server reports it only where no
// compositing manager runs (with one, nothing is ever covered).
inline constexpr std::string_view kWindowObscuredEvent = "platform://window-obscured";

}  // namespace platform
