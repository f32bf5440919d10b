// JSON text in and out of the preference layer. Parsing is bounded in depth
// (the library copies, compares and prints values recursively) and remembers
// which object keys occurred twice, because the library itself keeps the
// later value silently while the record readers must refuse a repeated known
// key. Error texts never quote the input: some of the files read here are
// named by the user and may hold anything.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/result.hpp"

namespace vexa::prefs {

// Free-form values: objects keep their keys in ascending byte order.
using Json = nlohmann::json;
// The program's own records: keys in their declared order.
using OrderedJson = nlohmann::ordered_json;

inline constexpr std::size_t kMaxJsonDepth = 128;

// (JSON pointer of the object, key) for each key met more than once.
using DuplicateKeys = std::set<std::pair<std::string, std::string>>;

struct ParsedJson {
    Json value;
    DuplicateKeys duplicates;
};

// Exactly one JSON value with only blank, tab, CR and LF around it.
Result<ParsedJson> parse_json_text(std::string_view text);

// What a value is, in the words of the readers' type errors: "null",
// "boolean `true`", "integer `5`", "floating point `1.5`", "string",
// "sequence", "map". Text content is never repeated.
std::string describe_json_value(const Json& value);

// One reference token of a JSON pointer ("~" -> "~0", "/" -> "~1").
std::string json_pointer_token(std::string_view key);

// Printing never fails: invalid UTF-8 (which parsed values cannot hold) is
// replaced rather than thrown.
std::string dump_compact(const Json& value);
std::string dump_indented(const Json& value);
std::string dump_compact(const OrderedJson& value);
std::string dump_indented(const OrderedJson& value);

}  // namespace vexa::prefs
