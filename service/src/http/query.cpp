/*
 * Cuts the query at "&" and "=" before decoding either side, so an escaped %26 or %3D stays inside
 * its name or value.
 */
#include "http/query.hpp"

namespace vexa::http {

Params parse_query(std::string_view query) {
    Params params;
    while (!query.empty()) {
        std::size_t amp = query.find('&');
        std::string_view piece = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (piece.empty()) continue;
        std::size_t eq = piece.find('=');
        // Without "=", eq is npos and substr takes the whole piece: "flag" becomes the name.
        std::string_view name = piece.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        if (name.empty()) continue;
        params.emplace(percent_decode(name, Plus::Blank), percent_decode(value, Plus::Blank));
    }
    return params;
}

}  // namespace vexa::http
