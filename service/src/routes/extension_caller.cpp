#include "routes/extension_caller.hpp"

#include "http/request.hpp"
#include "http/response.hpp"
#include "security/request_guard.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

namespace {

bool is_json_media_type(std::string value) {
    value = value.substr(0, value.find(';'));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    std::size_t start = value.find_first_not_of(" \t");
    value = start == std::string::npos ? "" : value.substr(start);
    return equals_ascii_case_insensitive(value, "application/json");
}

}  // namespace

std::optional<Reply> refuse_extension_caller(const http::Request& req, std::size_t max_body_bytes) {
    if (req.has_header("Origin") && !origin_is_browser_extension(req.header("Origin")))
        return reply_error(403, "Only the browser extension may post frontier reports.");
    if (!req.has_header("Content-Type") || !is_json_media_type(req.header("Content-Type")))
        return reply_error(415, "Frontier reports must be application/json.");
    if (req.body.size() > max_body_bytes) return reply_error(413, "Frontier report is too large.");
    return std::nullopt;
}

}  // namespace vexa::service
