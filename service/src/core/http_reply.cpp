#include "core/http_reply.hpp"

#include <algorithm>
#include <cerrno>

#include "http/request.hpp"
#include "http/response.hpp"

namespace vexa::service {

namespace {

struct TooDeep {};

// A key as the JSON writer writes it: plain printable ASCII goes as it is,
// anything else through the writer itself.
void add_key(std::string& out, const std::string& key) {
    const bool plain =
        std::all_of(key.begin(), key.end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; });
    if (!plain) {
        out += Json(key).dump();
        return;
    }
    out += '"';
    out += key;
    out += '"';
}

}  // namespace

Reply reply_storage_failure() { return reply_error(500, "The local data store is unavailable."); }

Reply reply_storage_failure(const Error& error) {
    if (error.os_code == ENOSPC) return reply_error(507, kDiskFull);
    return reply_storage_failure();
}

void send_reply(http::Response& res, const Reply& reply) {
    res.status = reply.status;
    if (reply.retry_after_seconds > 0) res.set_header("Retry-After", std::to_string(reply.retry_after_seconds));
    res.set_content(reply.text ? *reply.text : reply_text(reply.body), "application/json");
}

std::string reply_text(const Json& body) { return body.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string with_members(const std::string& object_text, const Json& members) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [key, value] : members.items()) texts.emplace_back(key, reply_text(value));
    return with_member_texts(object_text, texts);
}

std::string with_member_texts(const std::string& object_text,
                              const std::vector<std::pair<std::string, std::string>>& members) {
    // The kept text is the large part (a whole stats record): it is copied
    // once, into a buffer sized for the members written first.
    const std::size_t close = std::min(object_text.rfind('}'), object_text.size());
    std::string added;
    for (const auto& [key, text] : members) {
        if (close > 1 || !added.empty()) added += ',';
        add_key(added, key);
        added += ':';
        added += text;
    }
    std::string out;
    out.reserve(close + added.size() + 1);
    out.append(object_text, 0, close).append(added) += '}';
    return out;
}

Result<Json> parse_json_text(std::string_view text, std::size_t max_bytes) {
    if (text.size() > max_bytes) return fail(ErrorKind::InvalidInput, "Request body is too large.");
    try {
        Json::parser_callback_t guard = [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxJsonDepth) throw TooDeep{};
            return true;
        };
        return Json::parse(text.begin(), text.end(), guard);
    } catch (const TooDeep&) {
        return fail(ErrorKind::InvalidInput, "Request body is nested too deeply.");
    } catch (const Json::exception&) {
        return fail(ErrorKind::InvalidInput, "Request body is not valid JSON.");
    }
}

Result<Json> parse_json_object(std::string_view text, std::size_t max_bytes) {
    VEXA_ASSIGN_OR_RETURN(Json value, parse_json_text(text, max_bytes));
    if (!value.is_object()) return fail(ErrorKind::InvalidInput, "Request body must be a JSON object.");
    return value;
}

Result<AppMode> request_mode(const http::Request& req) {
    if (!req.has_header("X-Vexa-Mode")) return AppMode::Live;
    auto mode = parse_app_mode(req.header("X-Vexa-Mode"));
    if (!mode) return fail(ErrorKind::InvalidInput, "X-Vexa-Mode must be live, showcase or sandbox.");
    return *mode;
}

}  // namespace vexa::service
