// Reads and writes the settings record of one app mode. A write is checked
// whole before anything is stored (types, limit policy, limits revision,
// kill-switch authorisation) and then stored in one transaction; writes are
// serialised so a check and its write see the same record.
//
// Limits: enforced_limits_v1 is the authority; budget_limit, warning_limit
// and budget_enforcement_enabled mirror its global monthly bucket. A write
// that touches the limits and names an expected_limits_revision other than
// the stored one is refused with 409 and the current record, whatever it
// would store.
//
// Kill switch: in live mode, releasing kill_switch_active needs the Master
// PIN when one is set; a PIN sent with any write is checked. Demo modes'
// kill switch blocks no real traffic and needs no PIN.
//
// A stored value that no longer parses is answered as null and named in
// unreadable_settings (the proxy treats the record as unreadable and blocks
// its traffic); a write that names the key replaces it. An unreadable kill
// switch counts as engaged when it is released.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/app_mode.hpp"
#include "core/http_reply.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class PinGuard;
class SecretBox;

enum class UnreadableValue { UseDefault, Fail };

class SettingsService {
public:
    SettingsService(Database& db, PinGuard& pins, const SecretBox& secrets) : db_(db), pins_(pins), secrets_(secrets) {}

    // The full record as pages read it (stored keys, defaults, derived keys).
    Result<Json> record(AppMode mode);
    // The same record as answer text (GET /settings).
    Result<std::shared_ptr<const std::string>> record_text(AppMode mode);
    // That text when it is kept and still current, read without waiting for
    // the store; null otherwise (record_text then builds it).
    std::shared_ptr<const std::string> kept_record_text(AppMode mode);
    // The stored keys of a mode over the defaults (no derived keys), for a
    // caller inside a transaction of the same store. A stored value that no
    // longer parses falls back to its default, or, where the record decides
    // what is enforced (UnreadableValue::Fail), fails the read so that a
    // damaged switch never reads as "off".
    Result<std::shared_ptr<const Json>> stored(Tx& tx, AppMode mode,
                                               UnreadableValue unreadable = UnreadableValue::UseDefault);
    // POST /settings.
    Reply apply(AppMode mode, const Json& body);
    // Drops every stored settings key of the mode (back to defaults).
    Result<void> reset(AppMode mode);

    // A rewrite of one key's written value inside the write's transaction,
    // set by the family that owns the key before the service serves (the
    // notifications seal their chat webhook addresses and keep masks).
    using WriteSealer = std::function<Result<void>(Tx& tx, AppMode mode, Json& value)>;
    void seal_on_write(std::string key, WriteSealer sealer) { sealers_[std::move(key)] = std::move(sealer); }
    // A refusal (a fixed text) of one key's value as it would be stored,
    // checked before anything is written; set the same way.
    using WriteCheck = std::function<std::optional<std::string>(const Json& value)>;
    void check_on_write(std::string key, WriteCheck check) { checks_[std::move(key)] = std::move(check); }

private:
    // Every poll and every proxied call reads the settings, and they change
    // only when written: each mode's parsed keys and answer text are kept
    // with the stamp of the documents they were read from, and read again
    // once that stamp moves.
    struct Kept {
        StoreStamp stamp;
        std::shared_ptr<const Json> stored;       // over the defaults, unreadable values left at their default
        std::vector<std::string> unreadable;      // keys whose stored value did not parse
        std::shared_ptr<const std::string> text;  // the answer, once asked for
    };
    Result<Kept*> kept(Tx& tx, AppMode mode);
    Result<Json> record_in(Tx& tx, AppMode mode);
    Database& db_;
    PinGuard& pins_;
    const SecretBox& secrets_;
    std::mutex write_mu_;
    std::mutex kept_mu_;        // taken inside a transaction, never the other way round
    std::array<Kept, 3> kept_;  // by AppMode
    std::map<std::string, WriteSealer> sealers_;
    std::map<std::string, WriteCheck> checks_;
};

}  // namespace vexa::service
