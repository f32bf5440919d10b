// Receipt codes: each accepted test send carries a fresh random 6-digit
// code; the user proves they saw the message by entering it. A channel has
// at most one pending code, stored only as a keyed digest, good for 24 hours
// and for one confirmation; the fifth wrong try ends it.
#pragma once

#include <cstdint>
#include <string>

#include "core/app_mode.hpp"
#include "notifications/channels.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

inline constexpr std::int64_t kReceiptLifetimeMs = 24LL * 60 * 60 * 1000;
inline constexpr int kReceiptTries = 5;

std::string new_receipt_code();
Result<void> arm_receipt(Tx& tx, const SecretBox& box, AppMode mode, Channel c, const std::string& code,
                         std::int64_t now_ms);

enum class ReceiptOutcome { Confirmed, Mismatch, NoPending };
struct ReceiptCheck {
    ReceiptOutcome outcome = ReceiptOutcome::NoPending;
    int tries_left = 0;
};
Result<ReceiptCheck> check_receipt(Tx& tx, const SecretBox& box, AppMode mode, Channel c, const std::string& code,
                                   std::int64_t now_ms);

}  // namespace vexa::service::notifications
