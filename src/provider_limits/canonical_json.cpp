/*
 * Turns a JSON value into one fixed text, so that limit subsets can be compared as strings and
 * hashed. canonical_text hands an empty buffer to append_value, which walks the value depth first
 * and appends to that buffer, leaving strings and keys to append_text and doubles to
 * append_double. The order of object members comes from the Json type itself; nothing here sorts.
 * The revisions in policy_revision.cpp are hashed from this text, so a change to its format
 * changes them too.
 */
#include "provider_limits/canonical_json.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vexa::provider_limits {

namespace {

// Works byte by byte: multi-byte UTF-8 passes through unchanged and is not checked here.
void append_text(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    for (char ch : text) {
        // Where char is signed, bytes from 0x80 up are negative; without the cast they would count
        // as below 0x20 and be escaped as control characters.
        const auto byte = static_cast<unsigned char>(ch);
        switch (byte) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case 0x08: out += "\\b"; break;
            case 0x09: out += "\\t"; break;
            case 0x0a: out += "\\n"; break;
            case 0x0c: out += "\\f"; break;
            case 0x0d: out += "\\r"; break;
            default:
                if (byte < 0x20) {
                    out += "\\u00";
                    out.push_back(kHex[byte >> 4]);
                    out.push_back(kHex[byte & 0x0f]);
                } else {
                    out.push_back(ch);
                }
        }
    }
    out.push_back('"');
}

// Shortest round-trip digits from to_chars, with the exponent written bare
// ("1e+16" becomes "1e16", "1e-07" becomes "1e-7") and ".0" added where the
// digits alone would read back as an integer.
void append_double(std::string& out, double value) {
    if (!std::isfinite(value)) {  // never produced by the JSON reader
        out += "null";
        return;
    }
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;  // 64 bytes always hold a shortest double
    std::string_view digits(buf, static_cast<std::size_t>(end - buf));
    const auto e = digits.find('e');
    // Without an exponent, 100.0 arrives as "100" and leaves as "100.0", while 0.5 already has its
    // point. Negative zero becomes "-0.0" and so differs from "0.0".
    if (e == std::string_view::npos) {
        out += digits;
        if (digits.find('.') == std::string_view::npos) out += ".0";
        return;
    }
    out += digits.substr(0, e + 1);
    std::string_view exponent = digits.substr(e + 1);
    if (!exponent.empty() && (exponent.front() == '+' || exponent.front() == '-')) {
        if (exponent.front() == '-') out.push_back('-');
        exponent.remove_prefix(1);
    }
    while (exponent.size() > 1 && exponent.front() == '0') exponent.remove_prefix(1);
    out += exponent;
}

void append_value(std::string& out, const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: out += "null"; break;
        case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        // Signed and unsigned have their own branches because a value above the int64 maximum
        // would turn negative in this one. A 5 held either way gives the same text.
        case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
        case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
        case Json::value_t::number_float: append_double(out, value.get<double>()); break;
        case Json::value_t::string: append_text(out, value.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const Json& element : value) {
                if (!first) out.push_back(',');
                first = false;
                append_value(out, element);
            }
            out.push_back(']');
            break;
        }
        case Json::value_t::object: {
            out.push_back('{');
            bool first = true;
            // items() follows the map's key order, so {"b":1,"a":2} gives {"a":2,"b":1}.
            for (const auto& [key, member] : value.items()) {
                if (!first) out.push_back(',');
                first = false;
                append_text(out, key);
                out.push_back(':');
                append_value(out, member);
            }
            out.push_back('}');
            break;
        }
        case Json::value_t::binary:  // not produced by the JSON reader
        case Json::value_t::discarded: out += "null"; break;
    }
}

}  // namespace

// Depends on the Json alias: with an insertion-ordered type this would still compile, but equal
// limits sent in another member order would get different texts.
Json canonical_json(const Json& value) { return value; }

std::string canonical_text(const Json& value) {
    std::string out;
    append_value(out, value);
    return out;
}

}  // namespace vexa::provider_limits
