// Strict reading of a request head. HTTP/1.1 leaves room for lenient
// parsers (bare CR or LF line ends, folded header lines, a second Host), and
// a request one parser reads differently from the next is how requests get
// smuggled past a check; the service answers all of them 400 before any
// route or upstream sees them.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexa::http {
struct Request;
}  // namespace vexa::http

namespace vexa::service {

// True when the head (request line through the empty line) has a line end
// other than CRLF, or a header line continued on the next (obs-fold).
// Checks from offset `from` on, so a head arriving in pieces is scanned
// once; a CR as the very last byte counts as bare.
bool head_has_loose_lines(std::string_view head, std::size_t from = 0);

// The status a parsed head is refused with, or 0 when it may go on: 400 for
// an unknown method, a target that is not a path, more than one Host, or a
// transfer coding other than a single "chunked" on HTTP/1.1; 414 for a
// target longer than max_target_bytes.
int refusal_for_head(const http::Request& req, std::size_t max_target_bytes);

// Fills req.path (percent-decoded) and req.params from req.target.
void split_target(http::Request& req);

}  // namespace vexa::service
