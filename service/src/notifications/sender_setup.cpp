/*
 * Gathers what the channels send with into one SenderSetup and then judges that snapshot without
 * going back to the database. load_sender_setup takes the tokens and the ntfy address through
 * sender_secret_value, and the rest from the environment with a default or an empty string.
 * missing_sender_fields and own_listener_refusal work on the loaded setup, while
 * missing_destination_fields needs only the destination. An empty list or nullopt from these
 * checks means that they found nothing against sending.
 */
#include "notifications/sender_setup.hpp"

#include <charconv>

#include "notifications/destinations.hpp"
#include "notifications/http_channels.hpp"
#include "notifications/sender_secrets.hpp"
#include "support/ascii.hpp"
#include "support/environment.hpp"

namespace vexa::service::notifications {

namespace {

// An empty variable counts as unset, so it cannot blank out an address that has a default.
std::string env_or(std::string_view name, std::string_view fallback) {
    std::string t = trimmed_environment_value(name);
    return t.empty() ? std::string(fallback) : t;
}

std::string no_trailing_slash(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

Result<SenderSetup> load_sender_setup(Tx& tx, const SecretBox& box, const outbound::OwnListener& own) {
    SenderSetup s;
    // Carried inside the setup so that own_listener_refusal needs no further argument for it.
    s.own_listener = own;
    s.telegram_api_base = no_trailing_slash(env_or("VEXA_TELEGRAM_API_BASE", "https://api.telegram.org"));
    VEXA_ASSIGN_OR_RETURN(s.telegram_bot_token, sender_secret_value(tx, box, "telegram_bot_token"));
    s.pushover_api_base = no_trailing_slash(env_or("VEXA_PUSHOVER_API_BASE", "https://api.pushover.net"));
    VEXA_ASSIGN_OR_RETURN(s.pushover_app_token, sender_secret_value(tx, box, "pushover_app_token"));
    VEXA_ASSIGN_OR_RETURN(s.ntfy_server_url, sender_secret_value(tx, box, "ntfy_server_url"));
    // The default comes after the lookup, not through env_or, because a saved address has to win
    // over both the environment and the public server.
    if (s.ntfy_server_url.empty()) s.ntfy_server_url = "https://ntfy.sh";
    s.ntfy_server_url = no_trailing_slash(s.ntfy_server_url);
    VEXA_ASSIGN_OR_RETURN(s.ntfy_auth_token, sender_secret_value(tx, box, "ntfy_auth_token"));
    s.twilio_api_base = no_trailing_slash(env_or("VEXA_TWILIO_API_BASE", "https://api.twilio.com"));
    s.twilio_account_sid = env_or("VEXA_TWILIO_ACCOUNT_SID", "");
    s.twilio_auth_token = env_or("VEXA_TWILIO_AUTH_TOKEN", "");
    s.twilio_sms_from = env_or("VEXA_TWILIO_FROM_NUMBER", "");
    s.twilio_whatsapp_from = env_or("VEXA_TWILIO_WHATSAPP_FROM", "");
    s.webhook_secret = env_or("VEXA_WEBHOOK_SECRET", "");
    s.smtp_host = env_or("VEXA_SMTP_HOST", "");
    // Kept as text here; own_listener_refusal parses it and checks its range.
    s.smtp_port = env_or("VEXA_SMTP_PORT", "587");
    s.smtp_username = env_or("VEXA_SMTP_USERNAME", "");
    s.smtp_password = env_or("VEXA_SMTP_PASSWORD", "");
    s.smtp_from = env_or("VEXA_SMTP_FROM", "");
    // missing_sender_fields compares with the lower-case words, so "STARTTLS" in the environment
    // has to be folded first.
    s.smtp_transport = ascii_lowercase(env_or("VEXA_SMTP_TRANSPORT", "starttls"));
    return s;
}

// Each failed check adds its own word, so one call can report several gaps. need asks only for
// presence, while token also refuses characters outside token_text_ok's set and fails on an empty
// value too.
std::vector<std::string> missing_sender_fields(Channel c, const SenderSetup& s) {
    std::vector<std::string> out;
    auto need = [&](const std::string& value, const char* field) {
        if (value.empty()) out.emplace_back(field);
    };
    auto token = [&](const std::string& value, const char* field) {
        if (!token_text_ok(value)) out.emplace_back(field);
    };
    auto base = [&](const std::string& url) {
        if (!http_url_check(url, UrlRule::HttpOrHttps)) out.emplace_back("api_base");
    };
    switch (c) {
        case Channel::Email:
            need(s.smtp_host, "host");
            need(s.smtp_from, "sender");
            // A server without login is complete; the password is missed only once a username is
            // set.
            if (!s.smtp_username.empty()) need(s.smtp_password, "password");
            if (s.smtp_transport != "starttls" && s.smtp_transport != "tls") out.emplace_back("transport");
            break;
        case Channel::Sms:
        case Channel::WhatsApp:
            token(s.twilio_account_sid, "account_sid");
            need(s.twilio_auth_token, "auth_token");
            // Both channels share the account but have separate sender numbers, so one can be
            // complete while the other still lacks "sender".
            need(c == Channel::Sms ? s.twilio_sms_from : s.twilio_whatsapp_from, "sender");
            base(s.twilio_api_base);
            break;
        case Channel::Telegram:
            token(s.telegram_bot_token, "bot_token");
            base(s.telegram_api_base);
            break;
        case Channel::Pushover:
            token(s.pushover_app_token, "app_token");
            base(s.pushover_api_base);
            break;
        case Channel::Ntfy:
            if (!http_url_check(s.ntfy_server_url, UrlRule::HttpOrHttps)) out.emplace_back("server_url");
            // The token is optional: an empty one is no gap, but one with a bad character is
            // reported.
            if (!s.ntfy_auth_token.empty() && !token_text_ok(s.ntfy_auth_token)) out.emplace_back("auth_token");
            break;
        // These channels need nothing from the sender side here. An empty webhook secret is not a
        // gap either.
        case Channel::Webhook:
        case Channel::Slack:
        case Channel::Discord:
        case Channel::WebPush: break;
    }
    return out;
}

std::vector<std::string> missing_destination_fields(Channel c, const std::string& destination) {
    // Has no initial value: the cases that leave the switch set it, and the default returns before
    // it is read. A new URL channel must set it as well.
    UrlRule rule;
    switch (c) {
        case Channel::Webhook: rule = UrlRule::HttpsOrPrivateHttp; break;
        case Channel::Slack:
        case Channel::Discord: rule = UrlRule::HttpsOnly; break;
        default: return {};
    }
    // An empty destination is reported as absent and not also as invalid, so the result holds one
    // word at most.
    if (destination.empty()) return {"destination_url"};
    if (!http_url_check(destination, rule)) return {"url_valid"};
    return {};
}

std::optional<std::string> own_listener_refusal(Channel c, const SenderSetup& s, const std::string& destination) {
    const outbound::OwnListener& own = s.own_listener;
    auto refused = [&] { return channel_name(c) + ": " + outbound::kOwnListener; };
    std::string server;
    switch (c) {
        case Channel::Email: {
            unsigned port = 0;
            auto [end, ec] = std::from_chars(s.smtp_port.data(), s.smtp_port.data() + s.smtp_port.size(), port);
            // from_chars stops at the first character that is no digit, so "587x" yields 587 with
            // end short of the text and is not whole. The range test must come before the cast to
            // 16 bits: 66123 would otherwise wrap to 587.
            bool whole = ec == std::errc() && end == s.smtp_port.data() + s.smtp_port.size() && port <= 65535;
            if (whole && outbound::names_own_listener(s.smtp_host, static_cast<std::uint16_t>(port), own))
                return refused();
            return std::nullopt;
        }
        case Channel::Sms:
        case Channel::WhatsApp: server = s.twilio_api_base; break;
        case Channel::Telegram: server = s.telegram_api_base; break;
        case Channel::Pushover: server = s.pushover_api_base; break;
        case Channel::Ntfy: server = s.ntfy_server_url; break;
        case Channel::Webhook:
        case Channel::Slack:
        // For these channels the destination is itself the address that gets called, so it takes
        // the server's place in the check.
        case Channel::Discord: server = destination; break;
        case Channel::WebPush: return std::nullopt;  // each subscription is checked as it is saved and sent
    }
    if (outbound::url_names_own_listener(server, own)) return refused();
    return std::nullopt;
}

}  // namespace vexa::service::notifications
