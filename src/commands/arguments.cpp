/*
 * Parses the page's argument text once, in the constructor, and then answers typed reads by key.
 * Text that cannot be used is not reported at construction: the reason is kept and comes back from
 * whichever read is tried first, under that read's key. Required reads go through present(), while
 * the optional ones look the key up themselves, so that an absent key and a null both give an
 * empty value. Refusals are built in refuse(), which adds the command's name and the InvalidInput
 * kind.
 */
#include "commands/arguments.hpp"

namespace vexa::commands {

std::string command_not_found_text(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

Arguments::Arguments(std::string_view command, std::string_view args_json) : command_(command) {
    auto parsed = prefs::parse_json_text(args_json);
    if (!parsed) {
        unusable_ = "command arguments are not JSON: " + parsed.error().message;
        return;
    }
    if (!parsed->value.is_object()) {
        unusable_ = "invalid type: " + prefs::describe_json_value(parsed->value) + ", expected a map of arguments";
        return;
    }
    object_ = std::move(parsed->value);
    is_object_ = true;
}

// The pointer leads into object_, so it is valid only as long as this Arguments lives. Null means
// either an absent key or unusable arguments; callers check is_object_ first to tell the two
// apart.
const Json* Arguments::find(std::string_view key) const {
    if (!is_object_) return nullptr;
    auto it = object_.find(std::string(key));
    return it == object_.end() ? nullptr : &*it;
}

Unexpected Arguments::refuse(std::string_view key, std::string_view reason) const {
    return fail(ErrorKind::InvalidInput, invalid_args_text(command_, key, reason));
}

Unexpected Arguments::wrong_type(std::string_view key, const Json& v, std::string_view expected) const {
    return refuse(key, "invalid type: " + prefs::describe_json_value(v) + ", expected " + std::string(expected));
}

Result<const Json*> Arguments::present(std::string_view key) const {
    if (!is_object_) return refuse(key, unusable_);
    const Json* v = find(key);
    // A key holding null passes this check, so text() on it reports a wrong type, not a missing
    // key.
    if (v == nullptr) return refuse(key, "missing required key `" + std::string(key) + "`");
    return v;
}

Result<std::string> Arguments::text(std::string_view key) const {
    VEXA_ASSIGN_OR_RETURN(const Json* v, present(key));
    if (!v->is_string()) return wrong_type(key, *v, "a string");
    return v->get<std::string>();
}

Result<std::optional<std::string>> Arguments::optional_text(std::string_view key) const {
    // Without this check find() would return null for unusable arguments, and the read would
    // succeed as if the key had merely been left out.
    if (!is_object_) return refuse(key, unusable_);
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return wrong_type(key, *v, "a string");
    return std::optional<std::string>(v->get<std::string>());
}

Result<double> Arguments::number(std::string_view key) const {
    VEXA_ASSIGN_OR_RETURN(const Json* v, present(key));
    // Integers count as numbers, so 12 is read as 12.0; the string "12" is refused, not converted.
    if (!v->is_number()) return wrong_type(key, *v, "f64");
    return v->get<double>();
}

Result<std::optional<double>> Arguments::optional_number(std::string_view key) const {
    if (!is_object_) return refuse(key, unusable_);
    const Json* v = find(key);
    if (v == nullptr || v->is_null()) return std::optional<double>{};
    if (!v->is_number()) return wrong_type(key, *v, "f64");
    return std::optional<double>(v->get<double>());
}

Result<bool> Arguments::boolean(std::string_view key) const {
    VEXA_ASSIGN_OR_RETURN(const Json* v, present(key));
    if (!v->is_boolean()) return wrong_type(key, *v, "a boolean");
    return v->get<bool>();
}

Result<Json> Arguments::value(std::string_view key) const {
    VEXA_ASSIGN_OR_RETURN(const Json* v, present(key));
    return *v;
}

Result<Json> Arguments::object(std::string_view key) const {
    VEXA_ASSIGN_OR_RETURN(const Json* v, present(key));
    // Checks only the outer kind; what the map holds is left to the command.
    if (!v->is_object()) return wrong_type(key, *v, "a map");
    return *v;
}

}  // namespace vexa::commands
