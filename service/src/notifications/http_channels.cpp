/*
 * Builds the HTTP request for a channel and turns the provider's answer into an outcome; the
 * network call between the two is made by send_on_channel. Slack, Discord and plain webhooks post
 * straight to the destination, while the other channels post to a path under a base address from
 * SenderSetup and carry the destination in the body. An accepted outcome means only that the
 * provider took the request. telegram_updates_request and telegram_candidates form a similar pair
 * that finds the chats a bot has heard from.
 */
#include "notifications/http_channels.hpp"

#include <set>

#include "crypto/base64.hpp"
#include "crypto/hmac.hpp"
#include "support/ascii.hpp"

namespace vexa::service::notifications {

using Json = nlohmann::json;
using outbound::Answer;
using outbound::Request;

namespace {

constexpr const char* kUserAgent = "Vexa-Monitor/1 (alert delivery)";

// Keys and values are both encoded, so an & or = in an alert text cannot start a new field: Body
// with "a&b" becomes Body=a%26b.
std::string form(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [k, v] : fields) {
        if (!out.empty()) out += '&';
        out += percent_encode(k) + "=" + percent_encode(v);
    }
    return out;
}

Request json_post(std::string url, const Json& body) {
    Request r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers = {{"Content-Type", "application/json"}, {"User-Agent", kUserAgent}};
    // The replace handler substitutes invalid UTF-8; the default one would throw and lose the
    // alert over a single bad byte.
    r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
    return r;
}

Request form_post(std::string url, const std::vector<std::pair<std::string, std::string>>& fields) {
    Request r;
    r.method = "POST";
    r.url = std::move(url);
    r.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"User-Agent", kUserAgent}};
    r.body = form(fields);
    return r;
}

// Twilio tells WhatsApp from SMS by this prefix on both To and From. A number saved with the
// prefix is not given a second one.
std::string twilio_address(Channel c, const std::string& number) {
    if (c != Channel::WhatsApp || number.rfind("whatsapp:", 0) == 0) return number;
    return "whatsapp:" + number;
}

// A provider's own short explanation, kept to printable text.
std::string provider_text(Channel c, const Answer& a) {
    // Parsing without exceptions: a body that is not JSON gives a discarded value, which fails the
    // is_object tests below.
    Json j = Json::parse(a.body, nullptr, false);
    std::string text;
    auto str = [&](const char* key) {
        if (j.is_object() && j.contains(key) && j[key].is_string()) text = j[key].get<std::string>();
    };
    switch (c) {
        case Channel::Telegram: str("description"); break;
        case Channel::Pushover:
            // Several errors are joined, so "a" and "b" read "a; b"; entries that are not text are
            // passed over.
            if (j.is_object() && j.contains("errors") && j["errors"].is_array())
                for (const Json& e : j["errors"])
                    if (e.is_string()) text += (text.empty() ? "" : "; ") + e.get<std::string>();
            break;
        case Channel::Sms:
        case Channel::WhatsApp: str("message"); break;
        case Channel::Ntfy: str("error"); break;
        case Channel::Discord: str("message"); break;
        case Channel::Slack:
            // Slack webhooks explain themselves in plain text, so the raw body is used when it is
            // not JSON or is a bare JSON string. Other JSON is left out.
            if (!j.is_discarded() && !j.is_string()) break;
            text = a.body;
            break;
        default: break;
    }
    std::string clean;
    for (char ch : text) {
        // The limit counts bytes and applies before trimming.
        if (clean.size() >= 200) break;
        // Line breaks and other control characters become spaces, which keeps the explanation on
        // one line in the event log.
        clean += (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ? ' ' : ch;
    }
    return std::string(trim_ascii_whitespace(clean));
}

// channel_outcome adds the HTTP status after this text.
std::string accepted_text(Channel c) {
    switch (c) {
        case Channel::Telegram: return "Bot accepted the request — delivery is not proven until you see it.";
        case Channel::Ntfy: return "ntfy accepted the publish — delivery is not proven until you see it.";
        case Channel::Webhook:
            return "Endpoint accepted the post. Endpoint acceptance is not consumer processing or user-read proof.";
        case Channel::Sms:
        case Channel::WhatsApp:
            return "Twilio accepted the " + channel_name(c) + " message — delivery is not proven until it arrives.";
        default: return channel_name(c) + " accepted the request — delivery is not proven until you see it.";
    }
}

}  // namespace

// The name shown to people. Result keys and sealed names use channel_word, so rewording here does
// not touch them.
std::string channel_name(Channel c) {
    switch (c) {
        case Channel::Email: return "Email";
        case Channel::Sms: return "SMS";
        case Channel::WhatsApp: return "WhatsApp";
        case Channel::Telegram: return "Telegram";
        case Channel::Webhook: return "Webhook";
        case Channel::WebPush: return "Web Push";
        case Channel::Pushover: return "Pushover";
        case Channel::Ntfy: return "ntfy";
        case Channel::Slack: return "Slack";
        case Channel::Discord: return "Discord";
    }
    return "Channel";
}

// The timestamp is signed together with the body, so neither can be changed without breaking the
// signature. A receiver must compute it over the raw bytes it got, not over JSON it has written
// out again.
std::string webhook_signature(const std::string& secret, const std::string& timestamp, const std::string& body) {
    return "sha256=" + hmac_sha256_hex(secret, {timestamp, ".", body});
}

// Expects a sender and destination that passed channel_refusal; empty settings are not noticed
// here and would yield a malformed request.
Request channel_request(Channel c, const SenderSetup& s, const std::string& dest, const AlertMessage& m,
                        std::int64_t now_s) {
    switch (c) {
        case Channel::Telegram:
            // The bot token is part of the URL, so this URL must be kept out of logs and messages.
            return json_post(s.telegram_api_base + "/bot" + s.telegram_bot_token + "/sendMessage",
                             {{"chat_id", dest}, {"text", one_text(m)}, {"disable_web_page_preview", true}});
        case Channel::Pushover: {
            std::vector<std::pair<std::string, std::string>> f = {
                {"token", s.pushover_app_token}, {"user", dest}, {"title", m.title}, {"message", m.body}};
            // Only enforcement sets a priority; warning and limit leave the field out and get the
            // provider's default.
            if (m.severity == "enforcement") f.emplace_back("priority", "1");
            return form_post(s.pushover_api_base + "/1/messages.json", f);
        }
        case Channel::Ntfy: {
            // ntfy takes JSON at the server root with the topic in the body, hence the bare "/"
            // below. The two tags form a JSON array.
            Json body = {{"topic", dest}, {"title", m.title}, {"message", m.body}, {"tags", {"vexa", m.severity}}};
            // ntfy's scale ends at 5. A warning sends no priority and gets the server's default.
            if (m.severity == "enforcement") body["priority"] = 5;
            else if (m.severity == "limit") body["priority"] = 4;
            Request r = json_post(s.ntfy_server_url + "/", body);
            // The token is optional, because a topic may be open to anyone; an empty Bearer header
            // is never sent.
            if (!s.ntfy_auth_token.empty()) r.headers.emplace_back("Authorization", "Bearer " + s.ntfy_auth_token);
            return r;
        }
        case Channel::Slack: return json_post(dest, {{"text", "*" + m.title + "*\n" + m.body}});
        case Channel::Discord:
            // The empty parse list keeps Discord from turning an @everyone inside the alert text
            // into a real ping.
            return json_post(dest, {{"content", "**" + m.title + "**\n" + m.body},
                                    {"allowed_mentions", {{"parse", Json::array()}}}});
        case Channel::Sms:
        case Channel::WhatsApp: {
            const std::string& from = c == Channel::Sms ? s.twilio_sms_from : s.twilio_whatsapp_from;
            // The account id is encoded because it becomes a path segment; the Basic credentials
            // below use it as it is.
            Request r = form_post(
                s.twilio_api_base + "/2010-04-01/Accounts/" + percent_encode(s.twilio_account_sid) + "/Messages.json",
                {{"To", twilio_address(c, dest)}, {"From", twilio_address(c, from)}, {"Body", one_text(m)}});
            r.headers.emplace_back("Authorization",
                                   "Basic " + base64_encode(s.twilio_account_sid + ":" + s.twilio_auth_token));
            return r;
        }
        case Channel::Webhook: {
            Request r = json_post(dest, m.alert);
            // The timestamp is part of what the signature signs; an unsigned
            // post carries neither, so a receiver never reads a bare time
            // as if it were checked.
            if (!s.webhook_secret.empty()) {
                const std::string ts = std::to_string(now_s);
                r.headers.emplace_back("X-Vexa-Timestamp", ts);
                // Signs r.body, the very bytes that will be sent. Any change to the body after
                // this line would make the signature wrong.
                r.headers.emplace_back("X-Vexa-Signature", webhook_signature(s.webhook_secret, ts, r.body));
            }
            return r;
        }
        // send_on_channel handles these two before it gets here, so the empty request is never
        // sent for them.
        case Channel::Email:
        case Channel::WebPush: break;
    }
    return Request{};
}

// The tests run from transport failure through the status code to the body, and accepted is set
// only after the last of them. http_status is filled in as soon as there is an answer.
SendOutcome channel_outcome(Channel c, const Result<Answer>& answer) {
    SendOutcome o;
    const std::string name = channel_name(c);
    if (!answer) {
        o.detail = name + " request failed: " + answer.error().message;
        return o;
    }
    const Answer& a = *answer;
    o.http_status = a.status;
    std::string said = provider_text(c, a);
    std::string tail = said.empty() ? "" : " " + name + " said: " + said;
    // Tested before the general non-2xx case so that the user is pointed to the address, which is
    // the likely cause.
    if (a.status >= 300 && a.status < 400) {
        o.detail = name + " answered with a redirect (HTTP " + std::to_string(a.status) +
                   "), which is never followed. Check the address.";
        return o;
    }
    if (a.status == 401 || a.status == 403) {
        o.detail = name + " refused the credentials (HTTP " + std::to_string(a.status) + ")." + tail;
        return o;
    }
    // Catches what the two tests above leave over, such as 404, 429 or 500.
    if (a.status < 200 || a.status >= 300) {
        o.detail = name + " answered HTTP " + std::to_string(a.status) + "; nothing was delivered." + tail;
        return o;
    }
    // Some providers answer 200 and say no in the body.
    Json j = Json::parse(a.body, nullptr, false);
    if (c == Channel::Telegram && !(j.is_object() && j.value("ok", false) == true)) {
        o.detail = "Telegram did not accept the message." + tail;
        return o;
    }
    // A missing status, or one other than 1, counts as a refusal even though the HTTP status was a
    // success.
    if (c == Channel::Pushover && !(j.is_object() && j.contains("status") && j["status"] == 1)) {
        o.detail = "Pushover did not accept the message." + tail;
        return o;
    }
    o.accepted = true;
    o.detail = accepted_text(c) + " (HTTP " + std::to_string(a.status) + ")";
    return o;
}

Request telegram_updates_request(const SenderSetup& s) {
    Request r;
    // timeout=0 makes Telegram answer at once instead of waiting for news. No offset is sent, so
    // the updates are not confirmed and a repeated call can see them again.
    r.url = s.telegram_api_base + "/bot" + s.telegram_bot_token + "/getUpdates?limit=100&timeout=0";
    r.headers = {{"User-Agent", kUserAgent}};
    return r;
}

// Gives each chat once, the most recently heard from first. Updates without a usable chat are
// passed over, so an empty list is a valid result.
Result<std::vector<ChatCandidate>> telegram_candidates(const Result<Answer>& answer) {
    if (!answer) return fail(ErrorKind::Other, "Telegram request failed: " + answer.error().message);
    Json j = Json::parse(answer->body, nullptr, false);
    // 404 is treated like 401 because the token is part of the path, so a malformed one can look
    // like an unknown address.
    if (answer->status == 401 || answer->status == 404)
        return fail(ErrorKind::InvalidInput,
                    "Telegram refused the bot token (HTTP " + std::to_string(answer->status) + ").");
    // is_object has to come before j["result"], which would throw on another type. A missing
    // result reads as null and fails the array test.
    if (answer->status != 200 || !j.is_object() || j.value("ok", false) != true || !j["result"].is_array())
        return fail(ErrorKind::Other,
                    "Telegram answered HTTP " + std::to_string(answer->status) + " without a list of updates.");
    std::vector<ChatCandidate> out;
    std::set<std::string> seen;
    const Json& updates = j["result"];
    // Telegram lists the oldest update first. Walking backwards means that the newest update of a
    // chat supplies its label and later duplicates are dropped.
    for (auto it = updates.rbegin(); it != updates.rend(); ++it) {
        if (!it->is_object()) continue;
        for (const char* kind : {"message", "edited_message", "channel_post", "my_chat_member"}) {
            if (!it->contains(kind) || !(*it)[kind].is_object()) continue;
            const Json& chat = (*it)[kind].value("chat", Json::object());
            // Chat ids can be negative and can exceed 32 bits, hence the 64-bit read.
            if (!chat.is_object() || !chat.contains("id") || !chat["id"].is_number_integer()) continue;
            std::string id = std::to_string(chat["id"].get<std::int64_t>());
            if (!seen.insert(id).second) continue;
            ChatCandidate c{id, chat.value("type", std::string("private")), ""};
            // Groups and channels have a title; a person is shown by username or else first name.
            // With none of them the label stays empty.
            if (chat.contains("title") && chat["title"].is_string()) c.label = chat["title"].get<std::string>();
            else if (chat.contains("username") && chat["username"].is_string())
                c.label = "@" + chat["username"].get<std::string>();
            else if (chat.contains("first_name") && chat["first_name"].is_string())
                c.label = chat["first_name"].get<std::string>();
            if (c.label.size() > 80) c.label.resize(80);
            out.push_back(std::move(c));
        }
    }
    return out;
}

}  // namespace vexa::service::notifications
