// The delivery store inside the service's database: the event log, sealed
// values, pending receipt codes and push subscriptions. Call inside
// Database::read / write; times are milliseconds since the epoch (UTC).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_mode.hpp"
#include "storage/database.hpp"

namespace vexa::service {
class SecretBox;
}

namespace vexa::service::notifications {

struct DeliveryEvent {
    std::int64_t id = 0;
    std::string channel, event_key, event_type, severity, status, detail;
    std::string recipient;        // masked
    std::string destination_key;  // keyed digest of the full destination
    std::int64_t cooldown_ms = 0;
    std::int64_t created_ms = 0;
    std::optional<std::int64_t> sent_ms;
};

Result<std::int64_t> insert_event(Tx& tx, AppMode mode, const DeliveryEvent& e);
Result<void> finish_event(Tx& tx, std::int64_t id, std::string_view status, std::string_view detail,
                          std::optional<std::int64_t> sent_ms);
// Newest first.
Result<std::vector<DeliveryEvent>> recent_events(Tx& tx, AppMode mode, std::string_view channel, int limit);
// The channel's newest event of each kind the status names: a send the
// provider took (provider_accepted, delivery_unverified or delivered), a
// failure, a cooldown and a confirmed receipt.
struct NewestEvents {
    std::optional<DeliveryEvent> sent, failed, cooldown, confirmed;
};
Result<NewestEvents> newest_events(Tx& tx, AppMode mode, std::string_view channel);

// The longest cooldown a send may hold; the cooldown reads look no further back.
constexpr std::int64_t kMaxCooldownMinutes = 7 * 24 * 60;
// Sends that hold a cooldown: accepted or in progress, not yet run out at now_ms.
Result<std::vector<DeliveryEvent>> cooling_events(Tx& tx, AppMode mode, std::string_view channel, std::int64_t now_ms);
// The newest of them for this event to this destination.
Result<std::optional<DeliveryEvent>> cooling_event(Tx& tx, AppMode mode, std::string_view channel,
                                                   std::string_view event_key, std::string_view destination_key,
                                                   std::int64_t now_ms);

// Sealed values by scope (a mode word, or "device") and name; shown is the
// text answers may carry (a mask or a fingerprint), never the value.
Result<void> put_sealed(Tx& tx, const SecretBox& box, std::string_view scope, std::string_view name,
                        std::string_view plain, std::string_view shown, std::int64_t now_ms);
struct SealedEntry {
    std::string plain;
    std::string shown;
    std::int64_t updated_ms = 0;
};
Result<std::optional<SealedEntry>> get_sealed(Tx& tx, const SecretBox& box, std::string_view scope,
                                              std::string_view name);
// Only the shown text, nothing opened.
Result<std::optional<std::string>> sealed_shown(Tx& tx, std::string_view scope, std::string_view name);
Result<bool> delete_sealed(Tx& tx, std::string_view scope, std::string_view name);

struct PendingReceipt {
    std::string code_digest;
    std::int64_t created_ms = 0;
    int wrong_tries = 0;
};
Result<void> put_receipt(Tx& tx, AppMode mode, std::string_view channel, std::string_view code_digest,
                         std::int64_t created_ms);
Result<std::optional<PendingReceipt>> get_receipt(Tx& tx, AppMode mode, std::string_view channel);
Result<void> count_wrong_try(Tx& tx, AppMode mode, std::string_view channel);
Result<void> delete_receipt(Tx& tx, AppMode mode, std::string_view channel);

struct StoredSubscription {
    std::string fingerprint, host;
    std::string sealed_json;  // opened: {endpoint, keys {p256dh, auth}}
    std::int64_t created_ms = 0;
};
Result<void> put_subscription(Tx& tx, const SecretBox& box, AppMode mode, std::string_view fingerprint,
                              std::string_view host, std::string_view subscription_json, std::int64_t now_ms);
// Opens every subscription: for sending only.
Result<std::vector<StoredSubscription>> list_subscriptions(Tx& tx, const SecretBox& box, AppMode mode);
// Their fingerprints, oldest first, without opening any.
Result<std::vector<std::string>> subscription_fingerprints(Tx& tx, AppMode mode);
Result<bool> delete_subscription(Tx& tx, AppMode mode, std::string_view fingerprint);

}  // namespace vexa::service::notifications
