// GET /notifications/status: per channel whether it is switched on, its
// saved destination, whether the sender side is complete, what is missing,
// and its recent history from the event log (last attempt, send, failure,
// cooldown and confirmed receipt, active cooldowns).
#pragma once

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "notifications/preferences.hpp"
#include "outbound/own_listener.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

Result<nlohmann::json> notification_status(Tx& tx, const SecretBox& box, AppMode mode, const NotificationPrefs& prefs,
                                           const outbound::OwnListener& own, std::int64_t now_ms);

}  // namespace vexa::service::notifications
