// The device's 4-digit Master PIN. Only a salted Argon2id hash
// (crypto_pwhash_str) is stored; the PIN itself is never stored, returned or
// logged. Wrong PINs count towards a lockout that survives restarts: after
// free_attempts misses each further miss locks checking for a doubling time.
// Checks run one at a time so the counter cannot be raced and the hash's
// memory cost is paid once at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "clock/clock.hpp"
#include "storage/database.hpp"

namespace vexa::service {

struct PinPolicy {
    // libsodium's interactive limits: fast enough for a local check, slow
    // enough that the stored hash resists guessing all 10,000 PINs cheaply.
    unsigned long long hash_opslimit = 2;           // crypto_pwhash_OPSLIMIT_INTERACTIVE
    std::size_t hash_memlimit = 64u * 1024 * 1024;  // crypto_pwhash_MEMLIMIT_INTERACTIVE
    int free_attempts = 5;
    std::int64_t first_lockout_seconds = 30;
    std::int64_t max_lockout_seconds = 15 * 60;
};

enum class PinOutcome { Ok, Malformed, NotSet, Incorrect, Locked, StorageFailed };

struct PinCheck {
    PinOutcome outcome = PinOutcome::Ok;
    std::int64_t locked_seconds = 0;  // for Locked
};

struct PinStatus {
    bool pin_set = false;
    std::int64_t locked_seconds = 0;
    int failed_attempts = 0;
};

// Whether a Master PIN exists (inside a transaction of the caller).
Result<bool> master_pin_is_set(Tx& tx);

// Exactly four ASCII digits.
bool pin_is_well_formed(std::string_view pin);

class PinGuard {
public:
    PinGuard(Database& db, const Clock& clock, PinPolicy policy) : db_(db), clock_(clock), policy_(policy) {}

    Result<PinStatus> status();
    PinCheck verify(std::string_view pin);
    // Sets or replaces the PIN; replacing needs the current one.
    PinCheck set(std::string_view pin, const std::string* current_pin);

private:
    PinCheck verify_locked(std::string_view pin);
    std::int64_t now_seconds() const { return clock_.wall_ms() / 1000; }
    Database& db_;
    const Clock& clock_;
    PinPolicy policy_;
    std::mutex mu_;
};

}  // namespace vexa::service
