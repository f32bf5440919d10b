// Copies only the named fields of an outside JSON object, each checked
// against its kind: finite numbers, short cleaned texts, booleans and nested
// objects of their own field lists. Anything unnamed, of the wrong kind or
// empty is dropped, so a report can never smuggle page text or unknown keys
// into what the service keeps.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vexa::service {

using Json = nlohmann::json;

enum class FieldKind { Number, Text, Bool, Object };

struct NamedField {
    std::string_view key;
    FieldKind kind;
    const std::vector<NamedField>* fields = nullptr;  // for FieldKind::Object
};

using FieldList = std::vector<NamedField>;

inline constexpr std::size_t kMaxKeptText = 160;

// The kept fields of `value` (an empty object when it is not an object).
Json keep_named_fields(const Json& value, const FieldList& fields);

// White space runs collapsed to one blank, control characters dropped,
// trimmed, cut to `most` bytes without splitting a UTF-8 sequence.
std::string clean_text(std::string_view text, std::size_t most = kMaxKeptText);

}  // namespace vexa::service
