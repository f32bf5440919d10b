// A live key in the clear, behind the Master PIN: the vault's stored key of
// a provider, or a project's override key. The same guard as the kill
// switch: no PIN set, a wrong one and the lockout all refuse before any key
// is opened. Demo modes have nothing to reveal; their routes refuse first.
#pragma once

#include <optional>
#include <string>

#include "crypto/secret_box.hpp"
#include "security/pin_guard.hpp"
#include "storage/database.hpp"

namespace vexa::service {

struct KeyRevealAsk {
    std::string provider;  // a provider key
    std::string project;   // empty: the vault's active credential
    std::string pin;
};

struct KeyReveal {
    PinCheck pin;                    // anything but Ok: refused, nothing opened
    std::optional<std::string> key;  // after an Ok check: nullopt when none is stored
};

Result<KeyReveal> reveal_live_key(PinGuard& pins, Database& db, const SecretBox& box, const KeyRevealAsk& ask);

}  // namespace vexa::service
