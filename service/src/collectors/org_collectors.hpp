// The admin polling collectors: read the organisation usage reports of the
// providers that have one (usage_report.hpp) with an admin key, from the
// environment (VEXA_OPENAI_ADMIN_KEY, VEXA_ANTHROPIC_ADMIN_KEY; key source
// "env") or else the live store's enabled admin_key credential ("vault"),
// and store what they counted beyond the proxied rows (polled_usage.hpp).
//
// A poller runs every provider's sync on its interval while live Background
// Recording and its api_enabled member are on; validate and sync also run
// on request. Runs are serialised. A failed run (transport, 401/403, 429,
// 5xx, an unreadable page) stores no usage and records a clear detail.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "collectors/collector_config.hpp"
#include "core/app_mode.hpp"
#include "crypto/secret_box.hpp"
#include "outbound/own_listener.hpp"
#include "pricing/price_table.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class SettingsService;

enum class CollectorAction { Validate, Sync };

struct CollectorAnswer {
    bool ok = false;
    std::string detail;
    nlohmann::json delta = nullptr;  // {rows_added, requests_added, cost_added} after a sync
};

class OrgCollectors {
public:
    // own: the service's listener, which no report fetch may be aimed at.
    OrgCollectors(Database& db, const SecretBox& box, SettingsService& settings, const PriceTable& prices,
                  CollectorConfig config, outbound::OwnListener own);
    ~OrgCollectors();
    OrgCollectors(const OrgCollectors&) = delete;
    OrgCollectors& operator=(const OrgCollectors&) = delete;

    void start_polling();
    CollectorAnswer run(const std::string& provider, CollectorAction action);

    // api.providers[provider] of the background status for each of the
    // providers (inside the caller's transaction).
    Result<std::map<std::string, nlohmann::json>> status_records(Tx& tx, const std::vector<std::string>& providers,
                                                                 AppMode mode, bool recording) const;

private:
    struct Key {
        std::string secret;
        const char* source;  // "env" or "vault"
    };
    Result<std::optional<Key>> admin_key(Tx& tx, const std::string& provider) const;
    bool env_key_present(const std::string& provider) const;
    void poll_loop();

    Database& db_;
    const SecretBox& box_;
    SettingsService& settings_;
    const PriceTable& prices_;
    CollectorConfig config_;
    const outbound::OwnListener own_;
    std::map<std::string, std::string> env_keys_;  // read once at start
    std::mutex run_mu_;
    std::mutex stop_mu_;
    std::condition_variable stop_cv_;
    bool stopping_ = false;
    std::thread poller_;
};

// Background Recording's api path: enabled and api_enabled both on.
bool api_recording_enabled(const nlohmann::json& settings);

}  // namespace vexa::service
