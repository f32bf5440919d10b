/*
 * Turns JSON text into values and back, and words the errors that go with it. The library's parser
 * reports each key, value and container boundary to a callback, which keeps a stack of the open
 * containers. That stack serves both the depth limit and the pointers under which repeated keys
 * are recorded. Exceptions stay inside parse_json_text and leave it as InvalidInput errors.
 */
#include "prefs/json_text.hpp"

#include <cstdint>
#include <vector>

namespace vexa::prefs {

namespace {

struct DepthExceeded {};

// One open container. For an array, index is the number of children already finished, which is
// also the position of the current one; for an object, key is the latest key met and seen holds
// all its keys so far.
struct Frame {
    bool is_array = false;
    std::size_t index = 0;
    std::string key;
    std::set<std::string> seen;
};

// The JSON pointer of the container at stack[depth], built from how each
// enclosing container reached its child.
std::string pointer_of(const std::vector<Frame>& stack, std::size_t depth) {
    std::string out;
    // Stops before the container itself, whose own key or index describes its child. For
    // {"a":[{"b":1,"b":2}]} the inner object is at depth 2, giving "/a/0"; the root gives an empty
    // pointer.
    for (std::size_t i = 0; i < depth; ++i) {
        out += '/';
        out += stack[i].is_array ? std::to_string(stack[i].index) : json_pointer_token(stack[i].key);
    }
    return out;
}

// The library's parse messages end in "; last read: '<input>'" for lexer
// errors; everything before that names only the position and the token kind.
std::string sanitize_parse_message(const std::string& what) {
    std::string msg = what;
    // Cuts the leading "[json.exception...] " tag, the closing bracket and its space included.
    if (auto close = msg.find("] "); msg.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
        msg.erase(0, close + 2);
    if (auto tail = msg.find("; last read:"); tail != std::string::npos) msg.erase(tail);
    return msg;
}

}  // namespace

std::string json_pointer_token(std::string_view key) {
    std::string out;
    out.reserve(key.size());
    for (char c : key) {
        // Both characters are escaped in one pass, so a "~" written by an escape is not escaped
        // again: "a/b~c" becomes "a~1b~0c".
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

Result<ParsedJson> parse_json_text(std::string_view text) {
    ParsedJson out;
    std::vector<Frame> stack;
    // Only arrays count children; in an object the next key event sets the position.
    auto finish_child = [&stack] {
        if (!stack.empty() && stack.back().is_array) ++stack.back().index;
    };
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                // Checked before the push, so 128 nested containers pass and the 129th fails. It
                // throws because returning false from the callback would only discard the value
                // and let the parse go on.
                if (stack.size() >= kMaxJsonDepth) throw DepthExceeded{};
                stack.push_back(Frame{event == Json::parse_event_t::array_start, 0, {}, {}});
                break;
            case Json::parse_event_t::key: {
                Frame& top = stack.back();
                // Stored before the child is parsed, so that pointers built inside the child
                // include this key.
                top.key = parsed.get<std::string>();
                if (!top.seen.insert(top.key).second)
                    out.duplicates.emplace(pointer_of(stack, stack.size() - 1), top.key);
                break;
            }
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                // Pop first: the finished container counts as a child of its parent, which is only
                // now on top.
                stack.pop_back();
                finish_child();
                break;
            case Json::parse_event_t::value: finish_child(); break;
        }
        return true;
    };
    try {
        out.value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true);
    } catch (const DepthExceeded&) {
        return fail(ErrorKind::InvalidInput, "recursion limit exceeded");
    } catch (const Json::parse_error& e) {
        // The handlers for specific library exceptions must stand before the one for
        // Json::exception, their base class.
        return fail(ErrorKind::InvalidInput, sanitize_parse_message(e.what()));
    } catch (const Json::out_of_range&) {
        // Reached by a number too large for a double, such as 1e999. The library's message would
        // repeat the number, so a fixed text is used.
        return fail(ErrorKind::InvalidInput, "number out of range");
    } catch (const Json::exception&) {
        return fail(ErrorKind::InvalidInput, "invalid JSON");
    }
    return out;
}

std::string describe_json_value(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "integer `" + dump_compact(v) + "`";
        case Json::value_t::number_float: return "floating point `" + dump_compact(v) + "`";
        case Json::value_t::string: return "string";
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        // Covers the library's binary and discarded types.
        default: return "value";
    }
}

std::string dump_compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }
std::string dump_indented(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }
std::string dump_compact(const OrderedJson& value) {
    return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}
std::string dump_indented(const OrderedJson& value) {
    return value.dump(2, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace vexa::prefs
