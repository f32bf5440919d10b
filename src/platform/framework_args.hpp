// Reading a framework call's arguments and shaping its answer; shared by the
// handler files only.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include "platform/framework.hpp"
#include "platform/types.hpp"

namespace platform::framework {

// Turns the arguments of a call into optional values and results into replies. A handler reads its
// fields through string_arg or number_arg, which both rest on member, and ends in answer, refuse
// or answer_or_error. Text that is not valid UTF-8 is written with replacement characters, since
// dump would otherwise throw on it.
inline CommandReply answer(const nlohmann::json& value) {
    return CommandReply::value(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// "<command>: <what>", the form every argument refusal takes.
inline CommandReply refuse(const FrameworkCall& call, std::string_view what) {
    return CommandReply::error(std::string(call.command) + ": " + std::string(what));
}

inline CommandReply answer_or_error(const Result<void>& r) {
    return r ? CommandReply::null() : CommandReply::error(r.error().message);
}

template <class T, class Show>
CommandReply answer_or_error(const Result<T>& r, Show show) {
    return r ? answer(show(*r)) : CommandReply::error(r.error().message);
}

// A missing key and an explicit null both give nullptr, so callers need a single test. The pointer
// looks into call.args and is good only while that value lives.
inline const nlohmann::json* member(const FrameworkCall& call, const char* key) {
    const auto it = call.args.find(key);
    return it == call.args.end() || it->is_null() ? nullptr : &*it;
}

inline std::optional<std::string> string_arg(const FrameworkCall& call, const char* key) {
    const nlohmann::json* v = member(call, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

inline std::optional<double> number_arg(const FrameworkCall& call, const char* key) {
    const nlohmann::json* v = member(call, key);
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace platform::framework
