// Binding a command's named arguments from the JSON object a page sent. Each
// argument is looked up by its exact key and read by its kind; the first one
// that cannot be bound ends the call with the invalid-argument text, so the
// body never runs on a partial binding. Keys nobody asks for are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "prefs/json_text.hpp"
#include "support/result.hpp"

namespace vexa::commands {

using prefs::Json;

// The two texts of the command bridge itself, fixed for every command:
//   "command <name> not found"
//   "invalid args `<key>` for command `<name>`: <reason>"
// where <reason> is "missing required key `<key>`", a type complaint such as
// "invalid type: string, expected a boolean", or a record reader's message.
std::string command_not_found_text(std::string_view command);
std::string invalid_args_text(std::string_view command, std::string_view key, std::string_view reason);

class Arguments {
public:
    // `args_json` that is not a JSON object leaves every argument unbindable;
    // commands that take none still run.
    Arguments(std::string_view command, std::string_view args_json);

    Result<std::string> text(std::string_view key) const;
    Result<std::optional<std::string>> optional_text(std::string_view key) const;
    Result<double> number(std::string_view key) const;
    Result<std::optional<double>> optional_number(std::string_view key) const;
    Result<bool> boolean(std::string_view key) const;
    // Any value, null included; only an absent key is refused.
    Result<Json> value(std::string_view key) const;
    Result<Json> object(std::string_view key) const;

    // A record read by its reader (`Result<R> read(const Json&)`).
    template <class Read>
    auto record(std::string_view key, Read read) const -> decltype(read(std::declval<const Json&>())) {
        VEXA_ASSIGN_OR_RETURN(const Json* v, present(key));
        auto r = read(*v);
        if (!r) return refuse(key, r.error().message);
        return r;
    }

private:
    // The key's value; null counts as present here.
    Result<const Json*> present(std::string_view key) const;
    const Json* find(std::string_view key) const;
    Unexpected refuse(std::string_view key, std::string_view reason) const;
    Unexpected wrong_type(std::string_view key, const Json& v, std::string_view expected) const;

    std::string command_;
    Json object_;
    bool is_object_ = false;
    std::string unusable_;  // why the arguments cannot be read, when they cannot
};

}  // namespace vexa::commands
