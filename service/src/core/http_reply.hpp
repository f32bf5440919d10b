// The answer an endpoint hands back: a status and a JSON body. Failures
// carry {"detail": ...} (a text, or an object with "message" and more).
// Request bodies are parsed here with a size and nesting bound; the
// library's own parse messages quote the input, so they are never passed on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "support/result.hpp"

namespace vexa::http {
struct Request;
struct Response;
}  // namespace vexa::http

namespace vexa::service {

using Json = nlohmann::json;

struct Reply {
    int status = 200;
    Json body;
    int retry_after_seconds = 0;  // sent as Retry-After when above 0
    // An answer kept as text (reply_text of its body), sent instead of body.
    std::shared_ptr<const std::string> text;
};

inline Reply reply_ok(Json body) { return Reply{200, std::move(body), 0, nullptr}; }
inline Reply reply_ok_text(std::shared_ptr<const std::string> text) { return Reply{200, nullptr, 0, std::move(text)}; }
inline Reply reply_error(int status, Json detail) {
    return Reply{status, Json{{"detail", std::move(detail)}}, 0, nullptr};
}
// A store that could not be used. The disk being full (the error's os_code
// ENOSPC, as storage/ sets it) has a message of its own: the user can act on it.
Reply reply_storage_failure();
Reply reply_storage_failure(const Error& error);
inline constexpr const char* kDiskFull = "The disk is full: Vexa could not save. Free some space and try again.";

// A body as it is sent.
std::string reply_text(const Json& body);
// A kept answer's text (a JSON object) with more members after its own:
// parts that change apart from what the text was kept for.
std::string with_members(const std::string& object_text, const Json& members);
// The same with each member's value already written (reply_text), in the
// order given.
std::string with_member_texts(const std::string& object_text,
                              const std::vector<std::pair<std::string, std::string>>& members);

void send_reply(http::Response& res, const Reply& reply);

inline constexpr std::size_t kDefaultBodyLimit = 256 * 1024;
inline constexpr int kMaxJsonDepth = 64;

// The body as one JSON value; the error message is a fixed detail text.
Result<Json> parse_json_text(std::string_view text, std::size_t max_bytes = kDefaultBodyLimit);
// Same, and the value must be an object.
Result<Json> parse_json_object(std::string_view text, std::size_t max_bytes = kDefaultBodyLimit);

// The app mode of a request: its X-Vexa-Mode header, "live" when absent.
// An unknown word is an error (answered 400).
Result<AppMode> request_mode(const http::Request& req);

}  // namespace vexa::service
