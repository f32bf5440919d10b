// What one delivery says: the title and body every channel shows, and the
// "vexa.alert" version 1 record the webhook posts (and Web Push carries).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "notifications/preferences.hpp"

namespace vexa::service::notifications {

struct AlertMessage {
    std::string event_key, event_type, severity;
    std::string title, body;
    std::string code;      // the 6-digit receipt code of a test, else empty
    nlohmann::json alert;  // the vexa.alert v1 record
};

// A test message for the channel, carrying its receipt code.
AlertMessage test_message(Channel channel, const ContentPrefs& content, const std::string& code, std::int64_t now_ms);

// The alert record: schema, version, identity, mode "live", wording, time,
// and the content fields the preferences allow (amount and scope never under
// privacy mode). metadata holds spend_usd, spend_partial, budget_limit_usd
// and warning_limit_usd as the dispatcher sent them.
nlohmann::json alert_record(const AlertMessage& m, const ContentPrefs& content, const nlohmann::json& metadata,
                            const std::string& scope, std::int64_t now_ms);

// Title and body as one text, for channels that take a single text.
std::string one_text(const AlertMessage& m);

}  // namespace vexa::service::notifications
