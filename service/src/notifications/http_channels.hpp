// The HTTP delivery protocols: for each channel the request it makes
// (Telegram Bot API sendMessage, Pushover messages, ntfy JSON publish with a
// bearer token, Slack and Discord incoming webhooks, Twilio Messages for SMS
// and WhatsApp, the signed vexa.alert webhook) and how its answer reads, plus
// Telegram's getUpdates for finding chat ids. Requests are plain values so
// tests read them without a network; delivery.cpp sends them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "notifications/message.hpp"
#include "notifications/sender_setup.hpp"
#include "outbound/https_call.hpp"

namespace vexa::service::notifications {

struct SendOutcome {
    bool accepted = false;
    int http_status = 0;
    std::string detail;
    // Web Push: the fingerprints of the subscriptions whose push service took it.
    std::vector<std::string> accepted_fingerprints;
};

// The request for one message to one destination; destination is the chat
// id, user key, topic, phone number or URL. now_s stamps the webhook.
outbound::Request channel_request(Channel c, const SenderSetup& setup, const std::string& destination,
                                  const AlertMessage& m, std::int64_t now_s);
// What the answer (or the failure to get one) means.
SendOutcome channel_outcome(Channel c, const Result<outbound::Answer>& answer);

// "sha256=" + hex HMAC-SHA256 under secret of timestamp + "." + body.
std::string webhook_signature(const std::string& secret, const std::string& timestamp, const std::string& body);

struct ChatCandidate {
    std::string chat_id, type, label;
};
outbound::Request telegram_updates_request(const SenderSetup& setup);
// The chats of the recent updates, newest first, each once; or a failure
// whose message is the detail to show.
Result<std::vector<ChatCandidate>> telegram_candidates(const Result<outbound::Answer>& answer);

// The channel's name in texts ("Telegram", "ntfy", "SMS", ...).
std::string channel_name(Channel c);

}  // namespace vexa::service::notifications
