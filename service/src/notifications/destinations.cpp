/*
 * Validates and masks destinations, and moves Slack and Discord webhook addresses between a
 * settings object and the sealed store. seal_chat_webhooks stores the plain address with its mask
 * and leaves only the mask in the settings; chat_webhook_url goes the other way and returns the
 * address only if the two masks are equal. The mask therefore links the two records, and changing
 * one without the other makes the address read as missing. URL checks and URL masks both rest on
 * read_url, so they agree on what the host is.
 */
#include "notifications/destinations.hpp"

#include <curl/curl.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "crypto/secret_box.hpp"
#include "notifications/http_channels.hpp"
#include "notifications/store.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;

namespace {

// Owns the libcurl handle and frees it on destruction, so an instance must not be copied. The
// handle is null if libcurl could not allocate it, which read_url tests before use.
struct CurlUrl {
    CURLU* h = curl_url();
    ~CurlUrl() { curl_url_cleanup(h); }
    std::optional<std::string> part(CURLUPart what) const {
        char* out = nullptr;
        // libcurl reports an absent component as an error, so nullopt covers both "not in this
        // URL" and a failed read.
        if (curl_url_get(h, what, &out, 0) != CURLUE_OK || !out) return std::nullopt;
        std::string s(out);
        curl_free(out);
        return s;
    }
};

struct UrlParts {
    std::string scheme, host;
};

std::optional<UrlParts> read_url(std::string_view url) {
    if (url.empty() || url.size() > 4096) return std::nullopt;
    // The space is refused here as well as the control characters, so a URL with a blank inside is
    // never handed to the parser.
    for (char ch : url)
        if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7f) return std::nullopt;
    CurlUrl u;
    if (!u.h) return std::nullopt;
    std::string text(url);
    // With no flags set libcurl does not guess a scheme, so an address without one fails here.
    if (curl_url_set(u.h, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // A name placed before an @ could pass for the host to a reader while the request goes to the
    // host after it.
    if (u.part(CURLUPART_USER) || u.part(CURLUPART_PASSWORD)) return std::nullopt;
    // Lowercased because the scheme comparisons and is_private_host match exact lowercase text.
    UrlParts p{ascii_lowercase(u.part(CURLUPART_SCHEME).value_or("")),
               ascii_lowercase(u.part(CURLUPART_HOST).value_or(""))};
    if ((p.scheme != "http" && p.scheme != "https") || p.host.empty()) return std::nullopt;
    return p;
}

bool is_private_host(const std::string& host) {
    // The brackets belong to the comparison: libcurl keeps them around an IPv6 host.
    if (host == "localhost" || host == "[::1]") return true;
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    // Exactly 4 conversions means the text ended after the fourth number. Anything after it fills
    // tail and makes the count 5, so a name that merely begins like a private address is not taken
    // for one.
    if (std::sscanf(host.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255)
        return false;
    // In the 172 block only second numbers 16 to 31 are private; 172.15 and 172.32 are not.
    return a == 127 || a == 10 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31);
}

// A text of four characters or fewer gives nothing, since its last four would be the whole of it;
// "12345" gives "2345".
std::string last_four(std::string_view s) { return std::string(s.size() > 4 ? s.substr(s.size() - 4) : ""); }

// "https://hooks.slack.com/…wxyz"
std::string mask_url(std::string_view url) {
    auto p = read_url(url);
    // Without a readable host only the tail is shown, so nothing else of a malformed address leaks
    // into the mask.
    if (!p) return "···" + last_four(url);
    return p->scheme + "://" + p->host + "/···" + last_four(url);
}

// Missing, not text and blank all come back as "". Callers that must tell a blank field from an
// absent one ask has_text first.
std::string text_at(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? std::string(trim_ascii_whitespace(it->get<std::string>())) : "";
}

// True for an empty text too, which is how a write asks for an address to be cleared.
bool has_text(const Json& obj, std::string_view key) {
    if (!obj.is_object()) return false;
    auto it = obj.find(key);
    return it != obj.end() && it->is_string();
}

std::string sealed_name(Channel c) { return "webhook_url:" + std::string(channel_word(c)); }

}  // namespace

// Text that read_url cannot accept fails under each rule; the rules differ only in how they treat
// plain http.
bool http_url_check(std::string_view url, UrlRule rule) {
    auto p = read_url(url);
    if (!p) return false;
    switch (rule) {
        case UrlRule::HttpOrHttps: return true;
        case UrlRule::HttpsOnly: return p->scheme == "https";
        case UrlRule::HttpsOrPrivateHttp: return p->scheme == "https" || is_private_host(p->host);
    }
    return false;
}

std::string mask_recipient(std::string_view recipient) {
    if (recipient.empty()) return {};
    // "@alerts" has nothing before the @ and falls through to "···erts". The "://" test keeps a
    // URL with an @ in its path out of the e-mail form.
    if (auto at = recipient.rfind('@');
        at != std::string_view::npos && at > 0 && recipient.find("://") == std::string_view::npos)
        return std::string(recipient.substr(0, 1)) + "···@" + std::string(recipient.substr(at + 1));
    if (recipient.find("://") != std::string_view::npos) return mask_url(recipient);
    return "···" + last_four(recipient);
}

// Edits wn in place. A channel the write does not mention keeps its sealed address, a blank text
// deletes it, and another text replaces it unless it equals the stored mask.
Result<void> seal_chat_webhooks(Tx& tx, const SecretBox& box, AppMode mode, Json& wn, std::int64_t now_ms) {
    if (!wn.is_object()) return {};
    const std::string scope(app_mode_word(mode));
    for (Channel c : {Channel::Slack, Channel::Discord}) {
        const std::string word(channel_word(c));
        const std::string flat(flat_recipient_key(c));
        Json* entry = nullptr;
        // contains comes before each [] because [] on a mutable JSON object would insert the
        // missing key as null into the settings.
        if (wn.contains("channels") && wn["channels"].is_object() && wn["channels"].contains(word) &&
            wn["channels"][word].is_object())
            entry = &wn["channels"][word];
        bool in_entry = entry && has_text(*entry, "recipient");
        bool in_flat = has_text(wn, flat);
        if (!in_entry && !in_flat) continue;  // this write does not name the address
        // The channel entry wins when both places name an address; the flat key is then
        // overwritten with the same mask.
        std::string posted = in_entry ? text_at(*entry, "recipient") : text_at(wn, flat);
        std::string shown;
        if (!posted.empty()) {
            VEXA_ASSIGN_OR_RETURN(auto stored, get_sealed(tx, box, scope, sealed_name(c)));
            // Sealing a posted mask would destroy the real address. The comparison is with the
            // posted text itself, so a new address that happens to produce the same mask is still
            // sealed.
            if (stored && stored->shown == posted) {
                shown = stored->shown;
            } else {
                shown = mask_url(posted);
                VEXA_TRY(put_sealed(tx, box, scope, sealed_name(c), posted, shown, now_ms));
            }
        } else {
            VEXA_TRY(delete_sealed(tx, scope, sealed_name(c)));
        }
        // Both places are written even if only one was posted, so neither keeps a plain or
        // outdated value.
        if (entry) (*entry)["recipient"] = shown;
        wn[flat] = shown;
    }
    return {};
}

// Needs the addresses as posted: the masks that seal_chat_webhooks leaves behind no longer carry
// the port.
std::optional<std::string> own_listener_destination(const Json& wn, const outbound::OwnListener& own) {
    if (!wn.is_object()) return std::nullopt;
    for (Channel c : {Channel::Webhook, Channel::Slack, Channel::Discord}) {
        const std::string word(channel_word(c));
        // Both places are tested, including a flat key that the channel entry would override.
        std::vector<std::string> urls;
        if (has_text(wn, flat_recipient_key(c))) urls.push_back(text_at(wn, flat_recipient_key(c)));
        if (wn.contains("channels") && wn["channels"].is_object() && wn["channels"].contains(word) &&
            wn["channels"][word].is_object() && has_text(wn["channels"][word], "recipient"))
            urls.push_back(text_at(wn["channels"][word], "recipient"));
        for (const auto& url : urls)
            if (outbound::url_names_own_listener(url, own)) return channel_name(c) + ": " + outbound::kOwnListener;
    }
    return std::nullopt;
}

Result<std::string> chat_webhook_url(Tx& tx, const SecretBox& box, AppMode mode, Channel channel,
                                     std::string_view shown) {
    if (shown.empty()) return std::string();
    VEXA_ASSIGN_OR_RETURN(auto stored, get_sealed(tx, box, app_mode_word(mode), sealed_name(channel)));
    // A mismatch is not an error. The empty address makes channel_refusal report the destination
    // as missing, instead of sending to one the settings no longer show.
    if (!stored || stored->shown != shown) return std::string();
    return std::move(stored->plain);
}

}  // namespace vexa::service::notifications
