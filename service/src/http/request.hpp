// A request as the server hands it to the guard and the routes: a plain
// record the server fills from the head (and the body, once read). The path
// is the target's path percent-decoded, the params its query decoded (see
// query.hpp); the raw target stays for whoever forwards it as it came.
#pragma once

#include <cstddef>
#include <regex>
#include <string>
#include <string_view>

#include "http/headers.hpp"
#include "http/query.hpp"

namespace vexa::http {

struct Request {
    std::string method;   // as sent: GET, POST, ...
    std::string target;   // the request line's target, undecoded
    std::string version;  // "HTTP/1.1" or "HTTP/1.0"
    std::string path;
    // The route pattern's groups over path (they point into path, so a
    // request that is moved or copied after routing loses them).
    std::smatch matches;
    Params params;
    Headers headers;
    std::string body;
    std::string remote_addr;
    int remote_port = -1;
    std::size_t lane = 0;  // where the guard put it (GuardDecision::lane)

    bool has_header(std::string_view name) const { return http::has_header(headers, name); }
    std::string header(std::string_view name) const { return header_value(headers, name); }
    std::size_t header_count(std::string_view name) const { return http::header_count(headers, name); }

    bool has_param(std::string_view name) const;
    // The index-th value given for name, or "" when there are fewer.
    std::string param(std::string_view name, std::size_t index = 0) const;
    std::size_t param_count(std::string_view name) const;
};

}  // namespace vexa::http
