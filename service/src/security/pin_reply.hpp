// HTTP answers for a refused PIN check. The pages map the status codes:
// 400 malformed, 403 incorrect, 409 no PIN set, 429 locked out.
#pragma once

#include "core/http_reply.hpp"
#include "security/pin_guard.hpp"

namespace vexa::service {

inline Reply reply_for_pin_check(const PinCheck& check) {
    switch (check.outcome) {
        case PinOutcome::Ok: return reply_ok({{"ok", true}});
        case PinOutcome::Malformed: return reply_error(400, "Master PIN must be exactly 4 digits.");
        case PinOutcome::NotSet: return reply_error(409, "No Master PIN is set yet.");
        case PinOutcome::Incorrect: return reply_error(403, "Incorrect Master PIN.");
        case PinOutcome::Locked: {
            Reply r = reply_error(
                429, "Too many incorrect attempts. Try again in " + std::to_string(check.locked_seconds) + " seconds.");
            r.retry_after_seconds = static_cast<int>(check.locked_seconds);
            return r;
        }
        case PinOutcome::StorageFailed: break;
    }
    return reply_storage_failure();
}

}  // namespace vexa::service
