/*
 * Orders header names without regard to ASCII case and looks them up in the multimap sorted that
 * way.
 */
#include "http/headers.hpp"

#include <algorithm>

#include "support/ascii.hpp"

namespace vexa::http {

bool HeaderNameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(ascii_lower(x)) < static_cast<unsigned char>(ascii_lower(y));
    });
}

bool has_header(const Headers& headers, std::string_view name) { return headers.find(name) != headers.end(); }

std::string header_value(const Headers& headers, std::string_view name) {
    // lower_bound, not find: of equal names, the first one given.
    auto it = headers.lower_bound(name);
    // lower_bound gives the first name not ordered before the one asked for, which may be a
    // different name, so the reverse comparison has to rule that out.
    return it == headers.end() || headers.key_comp()(name, it->first) ? std::string() : it->second;
}

std::size_t header_count(const Headers& headers, std::string_view name) { return headers.count(name); }

}  // namespace vexa::http
