// The routes the browser extension calls cannot use the per-run token, so
// they guard themselves: JSON only (415), no Origin or a browser-extension
// origin (a web page gets 403), and a small body (413).
#pragma once

#include <cstddef>
#include <optional>

#include "core/http_reply.hpp"

namespace vexa::service {

std::optional<Reply> refuse_extension_caller(const http::Request& req, std::size_t max_body_bytes);

}  // namespace vexa::service
