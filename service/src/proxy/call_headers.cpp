#include "proxy/call_headers.hpp"

#include "support/ascii.hpp"

namespace vexa::service {

const std::string* find_header(const HeaderList& headers, std::string_view name) {
    for (const auto& [n, v] : headers)
        if (equals_ascii_case_insensitive(n, name)) return &v;
    return nullptr;
}

std::string header_value(const HeaderList& headers, std::string_view name) {
    const std::string* v = find_header(headers, name);
    return v ? *v : std::string();
}

bool dropped_request_header(std::string_view name) {
    static constexpr std::string_view names[] = {
        "host",    "content-length", "connection",          "keep-alive",       "transfer-encoding", "te",
        "trailer", "upgrade",        "proxy-authorization", "proxy-connection", "accept-encoding",   "origin",
        "referer", "cookie",         "remote_addr",         "remote_port",      "local_addr",        "local_port"};
    for (std::string_view n : names)
        if (equals_ascii_case_insensitive(name, n)) return true;
    return starts_with_ascii_case_insensitive(name, "x-vexa-");
}

bool dropped_answer_header(std::string_view name) {
    static constexpr std::string_view names[] = {"content-length", "transfer-encoding", "connection", "keep-alive",
                                                 "content-type",   "trailer",           "upgrade"};
    for (std::string_view n : names)
        if (equals_ascii_case_insensitive(name, n)) return true;
    return false;
}

std::string caller_key(const HeaderList& headers, const std::optional<std::string>& key_param,
                       const std::string& provider) {
    if (const std::string* v = find_header(headers, "Authorization")) {
        if (starts_with_ascii_case_insensitive(*v, "bearer ")) return v->substr(7);
        return *v;
    }
    if (const std::string* v = find_header(headers, "x-api-key")) return *v;
    if (const std::string* v = find_header(headers, "x-goog-api-key")) return *v;
    if (provider == "google" && key_param) return *key_param;
    return {};
}

std::string endpoint_kind(std::string_view raw_path) {
    // Google's methods are camel case (":streamGenerateContent", ":batchEmbedContents").
    const std::string path = ascii_lowercase(raw_path);
    if (path.find("chat/completions") != std::string::npos) return "chat";
    if (path.find("/responses") != std::string::npos) return "responses";
    if (path.find("/messages") != std::string::npos) return "messages";
    if (path.find("embeddings") != std::string::npos || path.find("embedcontent") != std::string::npos)
        return "embeddings";
    if (path.find("generatecontent") != std::string::npos) return "generate";
    if (path.find("/completions") != std::string::npos) return "completions";
    return "other";
}

}  // namespace vexa::service
