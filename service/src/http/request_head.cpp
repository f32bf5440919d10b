/*
 * Screens a head in two stages: its raw bytes are scanned for loose line ends, then the parsed
 * fields yield a refusal status or 0. The server splits the target into path and params only after
 * a 0.
 */
#include "http/request_head.hpp"

#include "http/request.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

namespace {

bool known_method(std::string_view m) {
    for (std::string_view k : {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"})
        if (m == k) return true;
    return false;
}

}  // namespace

bool head_has_loose_lines(std::string_view head, std::size_t from) {
    for (std::size_t i = from; i < head.size(); ++i) {
        char c = head[i];
        if (c == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) return true;
        // This looks back at bytes before from, so head must hold everything received so far, not
        // just the new piece.
        if (c == '\n' && (i == 0 || head[i - 1] != '\r')) return true;
        if ((c == ' ' || c == '\t') && i >= 2 && head[i - 1] == '\n' && head[i - 2] == '\r') return true;
    }
    return false;
}

int refusal_for_head(const http::Request& req, std::size_t max_target_bytes) {
    if (!known_method(req.method)) return 400;
    if (req.target.size() > max_target_bytes) return 414;
    bool path_form = !req.target.empty() && req.target.front() == '/';
    bool asterisk = req.method == "OPTIONS" && req.target == "*";
    if (!path_form && !asterisk) return 400;
    if (req.header_count("Host") > 1) return 400;
    // Counts header lines, not codings: a single "gzip, chunked" line gives 1 and is refused by
    // the comparison below.
    std::size_t codings = req.header_count("Transfer-Encoding");
    if (codings > 1) return 400;
    if (codings == 1 &&
        (req.version != "HTTP/1.1" || !equals_ascii_case_insensitive(req.header("Transfer-Encoding"), "chunked")))
        return 400;
    return 0;
}

void split_target(http::Request& req) {
    // Cuts at the first "?" before decoding, so an escaped %3F stays in the path.
    auto query = req.target.find('?');
    std::string_view target = req.target;
    req.path = percent_decode(target.substr(0, query), Plus::Kept);
    req.params = query == std::string::npos ? http::Params() : http::parse_query(target.substr(query + 1));
}

}  // namespace vexa::service
