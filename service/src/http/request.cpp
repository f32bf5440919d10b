/*
 * Answers lookups in the decoded params; std::less<> lets a string_view key be compared as it is.
 */
#include "http/request.hpp"

namespace vexa::http {

bool Request::has_param(std::string_view name) const { return params.find(name) != params.end(); }

std::string Request::param(std::string_view name, std::size_t index) const {
    auto [it, end] = params.equal_range(name);
    // Counts index down: with two values, index 2 reaches end.
    for (; it != end; ++it, --index)
        if (index == 0) return it->second;
    return {};
}

std::size_t Request::param_count(std::string_view name) const { return params.count(name); }

}  // namespace vexa::http
