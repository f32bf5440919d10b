#include "notifications/receipts.hpp"

#include <sodium.h>

#include <cstdio>

#include "crypto/secret_box.hpp"
#include "notifications/store.hpp"

namespace vexa::service::notifications {

namespace {

std::string code_digest(const SecretBox& box, AppMode mode, Channel c, const std::string& code) {
    return box.keyed_digest("receipt:" + std::string(app_mode_word(mode)) + ":" + std::string(channel_word(c)), code);
}

}  // namespace

std::string new_receipt_code() {
    char text[8];
    std::snprintf(text, sizeof text, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
    return text;
}

Result<void> arm_receipt(Tx& tx, const SecretBox& box, AppMode mode, Channel c, const std::string& code,
                         std::int64_t now_ms) {
    return put_receipt(tx, mode, channel_word(c), code_digest(box, mode, c, code), now_ms);
}

Result<ReceiptCheck> check_receipt(Tx& tx, const SecretBox& box, AppMode mode, Channel c, const std::string& code,
                                   std::int64_t now_ms) {
    VEXA_ASSIGN_OR_RETURN(auto pending, get_receipt(tx, mode, channel_word(c)));
    if (!pending) return ReceiptCheck{};
    if (now_ms - pending->created_ms > kReceiptLifetimeMs || pending->wrong_tries >= kReceiptTries) {
        VEXA_TRY(delete_receipt(tx, mode, channel_word(c)));
        return ReceiptCheck{};
    }
    const std::string digest = code_digest(box, mode, c, code);
    if (digest.size() == pending->code_digest.size() &&
        sodium_memcmp(digest.data(), pending->code_digest.data(), digest.size()) == 0) {
        VEXA_TRY(delete_receipt(tx, mode, channel_word(c)));
        return ReceiptCheck{ReceiptOutcome::Confirmed, 0};
    }
    int tries_left = kReceiptTries - pending->wrong_tries - 1;
    if (tries_left <= 0) VEXA_TRY(delete_receipt(tx, mode, channel_word(c)));
    else VEXA_TRY(count_wrong_try(tx, mode, channel_word(c)));
    return ReceiptCheck{ReceiptOutcome::Mismatch, tries_left};
}

}  // namespace vexa::service::notifications
