// Header fields as a request carries them and an answer sends them. Field
// names are case-insensitive on the wire ("content-type" is
// "Content-Type"), so every lookup ignores ASCII case; the comparison is
// locale-free, because GTK sets the process locale and a Turkish one would
// otherwise keep "I" apart from "i". A name may occur more than once
// (a request with two Host fields is refused for it), so this is a multimap
// and the lookups can count.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace vexa::http {

// Orders names by their ASCII-lowercased bytes.
struct HeaderNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using Headers = std::multimap<std::string, std::string, HeaderNameLess>;

bool has_header(const Headers& headers, std::string_view name);
// The first value given for name, or "" when there is none.
std::string header_value(const Headers& headers, std::string_view name);
std::size_t header_count(const Headers& headers, std::string_view name);

}  // namespace vexa::http
