/*
 * Stores the Master PIN's hash, miss count and lock time as device values and decides each PIN
 * check from them. verify() and set() hold the mutex from the first read to the last write, so two
 * checks cannot both start from the same miss count. Both rely on verify_locked, which expects the
 * mutex to be held already. status() only reads, and does so without the mutex.
 */
#include "security/pin_guard.hpp"

#include <algorithm>
#include <optional>

#include <sodium.h>

#include "storage/kv.hpp"

namespace vexa::service {

namespace {

constexpr const char* kHash = "master_pin_hash";
constexpr const char* kFailures = "master_pin_failures";
constexpr const char* kLockedUntil = "master_pin_locked_until";

// An absent value or text that does not parse as a number reads as 0, so a device with no stored
// counters starts with no misses and no lock.
std::int64_t to_int(const std::optional<std::string>& text) {
    if (!text) return 0;
    try {
        return std::stoll(*text);
    } catch (...) {
        return 0;
    }
}

struct PinRecord {
    std::optional<std::string> hash;
    std::int64_t failures = 0;
    std::int64_t locked_until = 0;
};

Result<PinRecord> load_record(Tx& tx) {
    PinRecord r;
    VEXA_ASSIGN_OR_RETURN(r.hash, device_value_get(tx, kHash));
    VEXA_ASSIGN_OR_RETURN(auto failures, device_value_get(tx, kFailures));
    VEXA_ASSIGN_OR_RETURN(auto locked, device_value_get(tx, kLockedUntil));
    r.failures = to_int(failures);
    r.locked_until = to_int(locked);
    return r;
}

}  // namespace

Result<bool> master_pin_is_set(Tx& tx) {
    VEXA_ASSIGN_OR_RETURN(auto hash, device_value_get(tx, kHash));
    return hash.has_value();
}

bool pin_is_well_formed(std::string_view pin) {
    return pin.size() == 4 && std::all_of(pin.begin(), pin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<PinStatus> PinGuard::status() {
    return db_.read([&](Tx& tx) -> Result<PinStatus> {
        VEXA_ASSIGN_OR_RETURN(PinRecord r, load_record(tx));
        PinStatus s;
        s.pin_set = r.hash.has_value();
        s.failed_attempts = static_cast<int>(r.failures);
        // A lock time that has passed, or 0 for none, would give a negative difference, so it is
        // cut to 0.
        s.locked_seconds = std::max<std::int64_t>(0, r.locked_until - now_seconds());
        return s;
    });
}

PinCheck PinGuard::verify(std::string_view pin) {
    std::lock_guard lock(mu_);
    return verify_locked(pin);
}

PinCheck PinGuard::verify_locked(std::string_view pin) {
    auto record = db_.read([&](Tx& tx) { return load_record(tx); });
    if (!record) return {PinOutcome::StorageFailed, 0};
    if (!record->hash) return {PinOutcome::NotSet, 0};
    std::int64_t now = now_seconds();
    // The lock is tested before the PIN, so even the right PIN is refused while it runs, and such
    // tries do not add to the count.
    if (record->locked_until > now) return {PinOutcome::Locked, record->locked_until - now};
    // A malformed PIN returns before the hash is computed and is not counted as a miss.
    if (!pin_is_well_formed(pin)) return {PinOutcome::Malformed, 0};

    std::string candidate(pin);
    bool match = crypto_pwhash_str_verify(record->hash->c_str(), candidate.c_str(), candidate.size()) == 0;
    sodium_memzero(candidate.data(), candidate.size());

    std::int64_t failures = match ? 0 : record->failures + 1;
    std::int64_t locked_until = 0;
    if (!match && failures >= policy_.free_attempts) {
        // With PinPolicy's defaults the 5th miss locks for 30 seconds, the 6th for 60 and the 9th
        // for 480; the 10th would give 960 and is cut to 900. Capping the shift at 20 stops a
        // large count from overflowing it.
        std::int64_t extra = std::min<std::int64_t>(failures - policy_.free_attempts, 20);
        std::int64_t lock = std::min(policy_.max_lockout_seconds, policy_.first_lockout_seconds << extra);
        locked_until = now + lock;
    }
    auto saved = db_.write([&](Tx& tx) -> Result<void> {
        VEXA_TRY(device_value_put(tx, kFailures, std::to_string(failures)));
        return device_value_put(tx, kLockedUntil, std::to_string(locked_until));
    });
    // If the count cannot be saved, even a matching PIN is not reported as Ok.
    if (!saved) return {PinOutcome::StorageFailed, 0};
    if (match) return {PinOutcome::Ok, 0};
    if (locked_until > 0) return {PinOutcome::Locked, locked_until - now};
    return {PinOutcome::Incorrect, 0};
}

PinCheck PinGuard::set(std::string_view pin, const std::string* current_pin) {
    std::lock_guard lock(mu_);
    if (!pin_is_well_formed(pin)) return {PinOutcome::Malformed, 0};
    auto record = db_.read([&](Tx& tx) { return load_record(tx); });
    if (!record) return {PinOutcome::StorageFailed, 0};
    if (record->hash) {
        // Changing a PIN proves knowledge of the current one, with the same lockout.
        if (!current_pin) return {PinOutcome::Incorrect, 0};
        // verify() would lock mu_ a second time, which std::mutex does not allow. A wrong current
        // PIN counts as a miss here too.
        PinCheck check = verify_locked(*current_pin);
        if (check.outcome != PinOutcome::Ok) return check;
    }
    char hash[crypto_pwhash_STRBYTES];
    std::string secret(pin);
    int rc = crypto_pwhash_str(hash, secret.c_str(), secret.size(), policy_.hash_opslimit, policy_.hash_memlimit);
    sodium_memzero(secret.data(), secret.size());
    if (rc != 0) return {PinOutcome::StorageFailed, 0};
    // Hash and counters change in one transaction, so a new PIN never starts with the old one's
    // misses or lock.
    auto saved = db_.write([&](Tx& tx) -> Result<void> {
        VEXA_TRY(device_value_put(tx, kHash, hash));
        VEXA_TRY(device_value_put(tx, kFailures, "0"));
        return device_value_put(tx, kLockedUntil, "0");
    });
    if (!saved) return {PinOutcome::StorageFailed, 0};
    return {PinOutcome::Ok, 0};
}

}  // namespace vexa::service
