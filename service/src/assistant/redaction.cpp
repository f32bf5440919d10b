#include "assistant/redaction.hpp"

#include <nlohmann/json.hpp>

#include "support/ascii.hpp"

namespace vexa::service::assistant {

namespace {

constexpr std::size_t kMaxText = 400;

bool token_char(char c) {
    return is_ascii_alnum(c) || c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '-' || c == '=';
}

// Every place `prefix` starts (ASCII case-insensitive when asked) and at
// least min_len token characters follow: the token is replaced.
std::string replace_tokens(const std::string& in, std::string_view prefix, bool any_case, std::size_t min_len,
                           std::string_view replacement) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        std::string_view rest(in.data() + i, in.size() - i);
        bool at = any_case ? starts_with_ascii_case_insensitive(rest, prefix) : rest.starts_with(prefix);
        // A prefix inside a longer word ("task-...") is not a key.
        if (at && i > 0 && token_char(in[i - 1]) && is_ascii_alnum(prefix.front())) at = false;
        if (at) {
            std::size_t j = i + prefix.size();
            while (j < in.size() && token_char(in[j])) ++j;
            if (j - (i + prefix.size()) >= min_len) {
                out.append(replacement);
                i = j;
                continue;
            }
        }
        out.push_back(in[i++]);
    }
    return out;
}

void replace_all(std::string& s, std::string_view what, std::string_view with) {
    if (what.empty()) return;
    for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

}  // namespace

std::string redact_secrets(std::string_view text, const std::vector<std::string>& known_secrets) {
    std::string s(text);
    for (const std::string& secret : known_secrets)
        if (secret.size() >= 4) replace_all(s, secret, "[redacted]");
    s = replace_tokens(s, "Bearer ", true, 1, "Bearer [redacted]");
    s = replace_tokens(s, "ya29.", false, 1, "ya29.[redacted]");
    s = replace_tokens(s, "sk-", false, 8, "sk-[redacted]");
    s = replace_tokens(s, "AIza", false, 16, "AIza[redacted]");
    s = replace_tokens(s, "key=", true, 1, "key=[redacted]");
    s = replace_tokens(s, "api_key=", true, 1, "api_key=[redacted]");
    std::string_view t = trim_ascii_whitespace(s);
    std::string out(t);
    if (out.size() > kMaxText) {
        // Cut on a character boundary: continuation bytes are 10xxxxxx.
        std::size_t cut = kMaxText;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out = out.substr(0, cut) + "...";
    }
    return out;
}

std::string upstream_error_text(std::string_view body, const std::vector<std::string>& known_secrets) {
    using Json = nlohmann::json;
    Json j = Json::parse(body, nullptr, false);
    std::string found;
    auto text_of = [](const Json& v) -> std::string {
        if (v.is_string()) return v.get<std::string>();
        if (v.is_object()) {
            for (const char* k : {"message", "detail", "error"})
                if (v.contains(k) && v[k].is_string()) return v[k].get<std::string>();
        }
        return {};
    };
    if (j.is_array() && !j.empty()) j = j[0];  // Google answers some errors as a list
    if (j.is_object()) {
        for (const char* k : {"error", "message", "detail"})
            if (j.contains(k) && (found = text_of(j[k])).size()) break;
    }
    if (found.empty()) found = std::string(body);
    return redact_secrets(found, known_secrets);
}

}  // namespace vexa::service::assistant
