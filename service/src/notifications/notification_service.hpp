// The alert-delivery actions behind the /notifications routes: status,
// sender secrets, test sends with receipt codes, receipt checks, Telegram
// chat-id detection, dispatch of budget and kill-switch alerts (routes per
// category, one message per channel, cooldowns), and the browsers' push
// subscriptions. Each answers a Reply; none throws.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "clock/clock.hpp"
#include "core/app_mode.hpp"
#include "core/http_reply.hpp"
#include "notifications/preferences.hpp"
#include "outbound/own_listener.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class Database;
class SecretBox;
class SettingsService;
}  // namespace vexa::service

namespace vexa::service::notifications {

// The mode's notification preferences, and whether its budget limit is
// enforced (an enforced limit also counts as an enforcement alert).
struct ModePrefs {
    NotificationPrefs prefs;
    bool enforcement_enabled = false;
};
Result<ModePrefs> read_mode_prefs(Tx& tx, SettingsService& settings, AppMode mode);

inline Reply reply_with(int status, nlohmann::json body) { return Reply{status, std::move(body), 0, nullptr}; }

// Every notification route a demo mode may not use refuses alike: 403 with
// {ok: false, detail} (and the route's own empty members), so a page reads
// one shape.
inline Reply live_only_refusal(std::string detail, nlohmann::json more = nlohmann::json::object()) {
    more["ok"] = false;
    more["detail"] = std::move(detail);
    return reply_with(403, std::move(more));
}

class NotificationService {
public:
    // own: the service's listener, which no delivery may be aimed at.
    // clock: stamps each send and ages cooldowns and receipt codes.
    NotificationService(const Clock& clock, Database& db, const SecretBox& box, SettingsService& settings,
                        outbound::OwnListener own)
        : clock_(clock), db_(db), box_(box), settings_(settings), own_(std::move(own)) {}

    Reply status(AppMode mode);
    Reply secrets(AppMode mode);
    Reply save_secret(AppMode mode, const std::string& name, const nlohmann::json& body);
    Reply clear_secret(AppMode mode, const std::string& name);
    Reply test(AppMode mode, const nlohmann::json& body);
    Reply verify_receipt(AppMode mode, const nlohmann::json& body);
    Reply detect_telegram_chat(AppMode mode);
    Reply dispatch(AppMode mode, const nlohmann::json& body);
    Reply subscribe_web_push(AppMode mode, const nlohmann::json& body);
    Reply unsubscribe_web_push(AppMode mode, const nlohmann::json& body);

private:
    const Clock& clock_;
    Database& db_;
    const SecretBox& box_;
    SettingsService& settings_;
    const outbound::OwnListener own_;
    // A cooldown check and the row that claims the send are one step, so
    // two dispatches of the same event cannot both pass it.
    std::mutex claim_mu_;
    // Set once the Web Push key is known to exist, so the status the pages
    // poll every few seconds stops looking for it.
    std::atomic<bool> web_push_key_made_{false};
};

}  // namespace vexa::service::notifications
