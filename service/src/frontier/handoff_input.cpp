/*
 * Checks the JSON bodies of the hand-off requests and turns them into typed values, or into a
 * refusal with a fixed text. Small helpers reduce a missing, mistyped or malformed field to an
 * empty string, and the readers then decide whether empty means absent or wrong. The first failing
 * check ends the reading, so a caller gets either a complete value or one error.
 */
#include "frontier/handoff_input.hpp"

#include "frontier/heartbeat_report.hpp"
#include "support/ascii.hpp"

namespace vexa::service {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Takes the text whole or not at all. Lower-casing gives a nonce one spelling, which matters
// because HandoffRequests compares nonces exactly.
std::string hex_of_length(std::string_view text, std::size_t length) {
    if (text.size() != length) return "";
    for (char c : text)
        if (!is_hex(c)) return "";
    return ascii_lowercase(text);
}

// A value of another type reads like a missing one. A body that is not an object has no fields
// either, since find() then returns end().
std::string text_of(const Json& body, const char* key) {
    auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

bool host_is_or_under(const std::string& host, std::string_view domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

// A short lower-case word of letters, digits and "_", else empty.
std::string detail_word(std::string_view text) {
    // An empty text also comes back empty, so callers must sort it out beforehand if it is to be
    // allowed.
    if (text.size() > 48) return "";
    std::string out;
    for (char c : text) {
        char l = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (!((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9') || l == '_')) return "";
        out += l;
    }
    return out;
}

constexpr const char* kNoNonce = "nonce must be 32 hexadecimal digits.";
constexpr const char* kNoPage = "page_id must be 1-80 letters, digits or . _ : -";

}  // namespace

std::string handoff_nonce(std::string_view text) { return hex_of_length(text, 32); }

bool is_provider_chat_url(std::string_view url) {
    // substr shortens itself on a text under eight characters, which then fails the comparison.
    // The scheme may be in either case.
    if (ascii_lowercase(url.substr(0, 8)) != "https://") return false;
    HostAndPath at = host_and_path_of(url);
    return host_is_or_under(at.host, "chatgpt.com") || at.host == "chat.openai.com" ||
           host_is_or_under(at.host, "claude.ai") || at.host == "gemini.google.com";
}

Result<HandoffRegistration> read_handoff_registration(const Json& body) {
    HandoffRegistration reg;
    reg.nonce = handoff_nonce(text_of(body, "nonce"));
    if (reg.nonce.empty()) return fail(ErrorKind::InvalidInput, kNoNonce);
    std::string target = text_of(body, "target");
    if (target == "active") {
        reg.page_id = report_page_id(body);
        if (reg.page_id.empty()) return fail(ErrorKind::InvalidInput, kNoPage);
        reg.text = text_of(body, "text");
        // The limit counts bytes, not characters: 49152 bytes pass, and text beyond ASCII reaches
        // the limit with fewer characters.
        if (reg.text.empty() || reg.text.size() > kMaxHandoffTextBytes)
            return fail(ErrorKind::InvalidInput, "text must be a non-empty text of at most 48 KiB.");
        return reg;
    }
    if (target == "paste") {
        reg.paste = true;
        reg.url = text_of(body, "url");
        if (reg.url.size() > 2048 || !is_provider_chat_url(reg.url))
            return fail(ErrorKind::InvalidInput, "url must be an https address of a supported chat provider.");
        // Absent or null means no digest was given. A value of another type reads as empty and is
        // refused, not ignored.
        if (body.contains("payload_sha256") && !body["payload_sha256"].is_null()) {
            reg.payload_sha256 = hex_of_length(text_of(body, "payload_sha256"), 64);
            if (reg.payload_sha256.empty())
                return fail(ErrorKind::InvalidInput, "payload_sha256 must be 64 hexadecimal digits.");
        }
        return reg;
    }
    return fail(ErrorKind::InvalidInput, "target must be active or paste.");
}

Result<HandoffClaimInput> read_handoff_claim(const Json& body) {
    HandoffClaimInput in;
    in.page_id = report_page_id(body);
    if (in.page_id.empty()) return fail(ErrorKind::InvalidInput, kNoPage);
    // A nonce that is present but malformed is refused; treating it as absent would turn the claim
    // into one by page alone.
    if (body.contains("nonce") && !body["nonce"].is_null()) {
        in.nonce = handoff_nonce(text_of(body, "nonce"));
        if (in.nonce.empty()) return fail(ErrorKind::InvalidInput, kNoNonce);
    }
    if (body.contains("wait_ms")) {
        const Json& w = body["wait_ms"];
        // The type test comes first because get would cut 1.5 down to 1. Unlike the nonce, a null
        // here is refused; leaving the key out keeps the default wait.
        if (!w.is_number_integer() || w.get<std::int64_t>() < 0 || w.get<std::int64_t>() > 10'000)
            return fail(ErrorKind::InvalidInput, "wait_ms must be 0-10000.");
        in.wait = std::chrono::milliseconds(w.get<std::int64_t>());
    }
    return in;
}

Result<HandoffResultInput> read_handoff_result(const Json& body) {
    HandoffResultInput in;
    in.nonce = handoff_nonce(text_of(body, "nonce"));
    if (in.nonce.empty()) return fail(ErrorKind::InvalidInput, kNoNonce);
    std::string state = text_of(body, "state");
    if (state != "pasted" && state != "failed") return fail(ErrorKind::InvalidInput, "state must be pasted or failed.");
    in.pasted = state == "pasted";
    // An empty detail counts as absent and leaves the choice of word to HandoffRequests::finish.
    if (body.contains("detail") && !body["detail"].is_null() && body["detail"] != "") {
        in.detail = detail_word(text_of(body, "detail"));
        if (in.detail.empty())
            return fail(ErrorKind::InvalidInput, "detail must be a word of at most 48 letters, digits or _.");
    }
    return in;
}

}  // namespace vexa::service
