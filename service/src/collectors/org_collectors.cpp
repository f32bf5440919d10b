/*
 * Fetches organisation usage reports with an admin key, stores what they add to the proxied rows,
 * and describes each provider's collector for the status answer. The poller thread and direct
 * callers both go through run, which holds run_mu_ from the key lookup to the final write. Each
 * run that finds its collector and can read the key store tries to leave its outcome in
 * collector_runs. status_records later joins that row with the proxied and polled totals and the
 * key's present source. stop_mu_ guards just the stop flag, so shutdown can be signalled while a
 * run is going on.
 */
#include "collectors/org_collectors.hpp"

#include <cmath>

#include "collectors/polled_usage.hpp"
#include "collectors/report_fetch.hpp"
#include "collectors/usage_report.hpp"
#include "core/config.hpp"
#include "core/log.hpp"
#include "settings/settings_service.hpp"
#include "stats/row_sums.hpp"
#include "vault/credential_store.hpp"

namespace vexa::service {

using Json = nlohmann::json;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const char* display_name(const std::string& provider) {
    return provider == "openai" ? "OpenAI" : provider == "anthropic" ? "Anthropic" : "This provider";
}

// An empty name means the provider has no environment key.
const char* env_name(const std::string& provider) {
    return provider == "openai" ? "VEXA_OPENAI_ADMIN_KEY" : provider == "anthropic" ? "VEXA_ANTHROPIC_ADMIN_KEY" : "";
}

// What one run writes to collector_runs. success decides whether last_success_ms moves, and an
// empty sufficiency leaves the earlier verdict on the key in place.
struct RunRecord {
    std::string status;  // active, error, missing_key
    std::string last_result;
    std::string detail;
    std::optional<std::string> sufficiency;  // kept from the last run when none
    bool success = false;
};

// Keeps one row per provider. A failed run binds null for the success time, and COALESCE then
// keeps the old one: success at 1000 followed by failure at 2000 leaves last_attempt_ms 2000 and
// last_success_ms 1000. The sufficiency is bound once and used twice, because a first row needs
// 'UNKNOWN' while an update without a verdict must keep the stored one;
// excluded.credential_sufficiency would already hold 'UNKNOWN' and overwrite it.
Result<void> record_run(Tx& tx, const std::string& provider, const RunRecord& r, std::int64_t at) {
    VEXA_ASSIGN_OR_RETURN(auto st,
                          Statement::prepare(tx,
                                             "INSERT INTO collector_runs (provider, status, last_attempt_ms, "
                                             "last_success_ms, last_result, detail, credential_sufficiency) VALUES "
                                             "(?1, ?2, ?3, ?4, ?5, ?6, COALESCE(?7, 'UNKNOWN')) ON CONFLICT (provider) "
                                             "DO UPDATE SET status = excluded.status, last_attempt_ms = "
                                             "excluded.last_attempt_ms, last_success_ms = COALESCE(excluded."
                                             "last_success_ms, last_success_ms), last_result = excluded.last_result, "
                                             "detail = excluded.detail, credential_sufficiency = COALESCE(?7, "
                                             "credential_sufficiency)"));
    st.bind(1, provider).bind(2, r.status).bind(3, at);
    if (r.success) st.bind(4, at);
    else st.bind_null(4);
    st.bind(5, r.last_result).bind(6, r.detail);
    if (r.sufficiency) st.bind(7, *r.sufficiency);
    else st.bind_null(7);
    return st.run();
}

// A refused or failed page: what the run records (usage stays untouched).
RunRecord refusal(const std::string& provider, int status) {
    const std::string name = display_name(provider);
    RunRecord r{"error", "", "", std::nullopt, false};
    // Just 401 and 403 say something about the key itself, so they alone set a sufficiency. A rate
    // limit or a server failure leaves the last verdict standing.
    if (status == 401) {
        r.detail = name + " refused the admin key (401).";
        r.sufficiency = "INVALID";
    } else if (status == 403) {
        r.detail = "The key authenticates but lacks admin/organisation scope (403); use an admin key.";
        r.sufficiency = "VALID FOR DIRECT API ONLY";
    } else if (status == 429) {
        r.detail = name + " usage API is rate limiting (429); nothing was stored. The next run tries again.";
    } else if (status >= 500) {
        r.detail = name + " usage API failed (" + std::to_string(status) + "); nothing was stored.";
    } else {
        // Also reached by redirects and by 2xx answers other than 200, since run accepts nothing
        // but 200 as a page.
        r.detail = name + " usage API answered " + std::to_string(status) + "; nothing was stored.";
    }
    r.last_result = r.detail;
    return r;
}

// Zero stands for "no such time" in the summaries, so it becomes null and not a date in 1970.
Json iso_or_null(std::int64_t ms) { return ms > 0 ? Json(iso_utc_ms(ms)) : Json(nullptr); }

}  // namespace

// Both switches default to on: missing settings, a missing member or a value of another type count
// as enabled. Just a JSON false turns one off, so null or the string "false" does not.
bool api_recording_enabled(const Json& settings) {
    const Json recording =
        settings.is_object() ? settings.value("background_recording", Json::object()) : Json::object();
    auto on = [&](const char* key) {
        return !recording.is_object() || !recording.contains(key) || recording[key] != false;
    };
    return on("enabled") && on("api_enabled");
}

OrgCollectors::OrgCollectors(Database& db, const SecretBox& box, SettingsService& settings, const PriceTable& prices,
                             CollectorConfig config, outbound::OwnListener own)
    : db_(db), box_(box), settings_(settings), prices_(prices), config_(std::move(config)), own_(std::move(own)) {
    // An empty variable counts as unset, so the vault key can still be used.
    for (const char* p : {"openai", "anthropic"})
        if (auto v = process_env(env_name(p)); v && !v->empty()) env_keys_[p] = *v;
}

// The flag is set under stop_mu_, so the poller cannot check it, miss the notification and then
// sleep out its whole wait. The join lets a pass that is already running finish, because run does
// not look at stopping_; the members it uses must stay alive until then. Without start_polling
// there is no thread to join.
OrgCollectors::~OrgCollectors() {
    {
        std::lock_guard lock(stop_mu_);
        stopping_ = true;
    }
    stop_cv_.notify_all();
    if (poller_.joinable()) poller_.join();
}

// Call at most once: assigning to a std::thread that is still joinable terminates the process.
void OrgCollectors::start_polling() {
    poller_ = std::thread([this] { poll_loop(); });
}

// The wait starts after a pass has ended, so poll_ms is the gap between passes and not a fixed
// schedule. With the default configuration the first pass comes after 60 seconds and the next one
// 15 minutes after that pass is done.
void OrgCollectors::poll_loop() {
    std::int64_t wait = config_.first_poll_ms;
    while (true) {
        {
            std::unique_lock lock(stop_mu_);
            // The predicate form returns true just when stopping, also after a spurious wakeup; a
            // timeout returns false and starts a pass. The lock ends with this block, so the
            // destructor can set the flag during a pass.
            if (stop_cv_.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stopping_; })) return;
        }
        wait = config_.poll_ms;
        // Read anew for each pass, so a changed switch takes effect without a restart. Settings
        // that cannot be read skip the pass just as a switched-off recording does.
        auto recording = db_.read([&](Tx& tx) -> Result<bool> {
            VEXA_ASSIGN_OR_RETURN(auto live, settings_.stored(tx, AppMode::Live));
            return api_recording_enabled(*live);
        });
        if (!recording || !*recording) continue;
        for (const auto& [provider, base] : config_.bases) {
            // Looked up here although run does it again, so that a provider without a key is
            // passed over quietly. Calling run for it would write a missing_key record and a log
            // line at each pass.
            auto key = db_.read([&](Tx& tx) { return admin_key(tx, provider); });
            if (!key || !*key) continue;
            CollectorAnswer a = run(provider, CollectorAction::Sync);
            if (!a.ok) log_line("collector " + provider + ": " + a.detail);
        }
    }
}

bool OrgCollectors::env_key_present(const std::string& provider) const { return env_keys_.count(provider) != 0; }

// An environment key hides a vault key of the same provider. An empty optional means there is no
// key, while an error means the store could not be read; run answers the two differently.
Result<std::optional<OrgCollectors::Key>> OrgCollectors::admin_key(Tx& tx, const std::string& provider) const {
    if (auto it = env_keys_.find(provider); it != env_keys_.end()) return std::optional<Key>(Key{it->second, "env"});
    VEXA_ASSIGN_OR_RETURN(auto stored, usable_secret(tx, box_, AppMode::Live, provider, AuthType::AdminKey));
    if (!stored) return std::optional<Key>{};
    return std::optional<Key>(Key{std::move(*stored), "vault"});
}

// Validate and Sync share the key lookup, the fetch and the error handling. Validate stops after
// one page and stores no usage; Sync gathers the pages first and stores them together. The checks
// before the lock answer without leaving a run record, as an unsupported provider has no collector
// whose state could be kept.
CollectorAnswer OrgCollectors::run(const std::string& provider, CollectorAction action) {
    auto format = report_format_of(provider);
    auto base = config_.bases.find(provider);
    if (!format || base == config_.bases.end())
        return {false, "No backend admin collector exists for " + provider + ".", nullptr};
    std::lock_guard lock(run_mu_);
    // Taken once the lock is held, so a run that had to queue is stamped with its real start. The
    // same stamp serves the report window, the run record and the stored rows.
    const std::int64_t started = now_ms();
    auto key = db_.read([&](Tx& tx) { return admin_key(tx, provider); });
    if (!key) return {false, "Vexa could not read its stored admin key.", nullptr};
    // Saves the outcome in a write of its own. If that fails it is logged, and the caller still
    // gets the run's own answer.
    auto finish = [&](const RunRecord& r) {
        auto saved = db_.write([&](Tx& tx) { return record_run(tx, provider, r, started); });
        if (!saved) log_line("collector state of " + provider + " not saved");
    };
    if (!*key) {
        RunRecord r{"missing_key", "",
                    std::string("No admin key: set ") + env_name(provider) +
                        " or store an enabled Admin key credential in the live vault.",
                    std::nullopt, false};
        r.last_result = r.detail;
        finish(r);
        return {false, r.detail, nullptr};
    }

    // Whole UTC days, as the reports bucket them.
    const std::int64_t days = action == CollectorAction::Validate ? 1 : config_.lookback_days;
    // Integer division drops the time of day, and the + 1 makes today one of the counted days. On
    // day 20000 since the epoch with 7 days, the window starts at day 19994, which is 1727481600
    // in seconds. With 1 day it starts at today's midnight UTC.
    const std::int64_t start_s = (started / kDayMs - days + 1) * kDayMs / 1000;
    const auto headers = admin_headers(*format, (*key)->secret);
    std::vector<UsageBucket> buckets;
    std::string page;
    for (int n = 0;; ++n) {
        // Bounds a report that keeps announcing more pages. With max_pages 40, forty pages are
        // read and the run gives up before a forty-first; storing the part already read would pass
        // it off as a full sync.
        if (n >= config_.max_pages) {
            RunRecord r{"error", "", "The usage report had more pages than one run reads; nothing was stored.",
                        std::nullopt, false};
            r.last_result = r.detail;
            finish(r);
            return {false, r.detail, nullptr};
        }
        // One bucket is enough to show that the key can read the report.
        int limit = action == CollectorAction::Validate ? 1 : 31;
        auto got = fetch_report(base->second + usage_report_target(*format, start_s, limit, page), headers,
                                config_.timeout, own_);
        if (!got) {
            RunRecord r{"error", got.error().message, got.error().message + " Nothing was stored.", std::nullopt,
                        false};
            finish(r);
            return {false, r.detail, nullptr};
        }
        // The call itself worked, so the status code decides what is recorded, unlike the
        // transport failure above, which has just a message.
        if (got->status != 200) {
            RunRecord r = refusal(provider, got->status);
            finish(r);
            return {false, r.detail, nullptr};
        }
        auto parsed = parse_usage_page(*format, got->body);
        if (!parsed) {
            RunRecord r{"error", parsed.error().message, parsed.error().message + " Nothing was stored.", std::nullopt,
                        false};
            finish(r);
            return {false, r.detail, nullptr};
        }
        // Pages collect in memory and reach the database after the last one, so a failure on a
        // later page leaves the stored usage as it was.
        for (auto& b : parsed->buckets) buckets.push_back(std::move(b));
        if (action == CollectorAction::Validate || !parsed->has_more) break;
        page = parsed->next_page;
    }

    const std::string via = std::string(" (key from ") + (*key)->source + ")";
    if (action == CollectorAction::Validate) {
        RunRecord r{"active", "Credential validated against the organisation usage API.",
                    std::string(display_name(provider)) + " admin key reads the organisation usage report" + via + ".",
                    std::string("VALID FOR COLLECTOR"), true};
        finish(r);
        return {true, r.detail, nullptr};
    }
    // The usage and its run record go through one transaction, so a "Synced" record is not written
    // apart from its rows. That is why finish is not used here.
    auto stored = db_.write([&](Tx& tx) -> Result<SyncDelta> {
        VEXA_ASSIGN_OR_RETURN(SyncDelta d, store_polled_usage(tx, prices_, provider, buckets, started));
        RunRecord r{
            "active",
            "Synced " + std::to_string(buckets.size()) + " report rows; " + std::to_string(d.rows_added) + " new.",
            "Read " + std::to_string(buckets.size()) + " model-day rows of the last " +
                std::to_string(config_.lookback_days) + " days" + via + ".",
            std::string("VALID FOR COLLECTOR"), true};
        VEXA_TRY(record_run(tx, provider, r, started));
        return d;
    });
    if (!stored) {
        log_line("collector usage of " + provider + " not stored: " + stored.error().message);
        return {false, "Vexa could not store the usage report.", nullptr};
    }
    // Costs are stored in millionths, so 1250000 is reported as 1.25.
    Json delta = {{"rows_added", stored->rows_added},
                  {"requests_added", stored->requests_added},
                  {"cost_added", static_cast<double>(stored->cost_added_micros) / 1e6}};
    return {true, "Read " + std::to_string(buckets.size()) + " model-day rows" + via + ".", std::move(delta)};
}

namespace {

// A provider's proxied rows, all time: every request row of the provider,
// the assistant's included, as the stored row count is.
struct ProxySummary {
    std::int64_t rows = 0;
    std::int64_t last_ms = 0;  // 0: none
    std::int64_t known_cost_micros = 0;
    std::int64_t unknown_cost_rows = 0;
};

Result<std::map<std::string, ProxySummary>> proxy_summaries(Tx& tx, AppMode mode) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, SUM(requests), MAX(last_ts_ms), "
                                                      "SUM(known_cost_micros), SUM(unknown_cost_rows) FROM "
                                                      "request_rollup WHERE mode = ?1 AND span_ms = 0 GROUP BY "
                                                      "provider"));
    st.bind(1, app_mode_word(mode));
    std::map<std::string, ProxySummary> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        // A null maximum becomes 0, which iso_or_null later turns back into null.
        out[st.text(0)] = ProxySummary{st.integer(1), st.is_null(2) ? 0 : st.integer(2), st.integer(3), st.integer(4)};
    }
    return out;
}

// The last run of a provider's collector.
struct LastRun {
    // The times stay empty where the column is null, for instance when no run has succeeded yet.
    std::string status;
    std::optional<std::int64_t> attempt_ms, success_ms;
    std::string result, detail, sufficiency;
};

Result<std::map<std::string, LastRun>> last_runs(Tx& tx) {
    VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                      "SELECT provider, status, last_attempt_ms, last_success_ms, "
                                                      "last_result, detail, credential_sufficiency FROM "
                                                      "collector_runs"));
    std::map<std::string, LastRun> out;
    while (true) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        LastRun r{st.text(1), std::nullopt, std::nullopt, st.text(4), st.text(5), st.text(6)};
        if (!st.is_null(2)) r.attempt_ms = st.integer(2);
        if (!st.is_null(3)) r.success_ms = st.integer(3);
        out[st.text(0)] = std::move(r);
    }
    return out;
}

template <class T>
const T* found(const std::map<std::string, T>& m, const std::string& key) {
    // The pointer leads into the map, so it is valid just as long as the map is.
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
}

}  // namespace

// Builds one record per requested provider from three sources: proxied totals of the given mode,
// polled totals, and the last run. A provider absent from a table gets zeros or nulls and not an
// error, so each provider asked for appears in the result.
Result<std::map<std::string, Json>> OrgCollectors::status_records(Tx& tx, const std::vector<std::string>& providers,
                                                                  AppMode mode, bool recording) const {
    const bool demo = is_demo_mode(mode);
    // Each table is read once for every provider: the status is rebuilt
    // whenever a row is stored, so per-provider queries added up.
    VEXA_ASSIGN_OR_RETURN(auto proxied, proxy_summaries(tx, mode));
    std::map<std::string, PolledSummary> polled_all;
    std::map<std::string, LastRun> runs;
    // Polled rows and runs belong to the live store alone. In a demo mode both maps stay empty, so
    // live figures cannot show up there.
    if (!demo) {
        VEXA_ASSIGN_OR_RETURN(polled_all, polled_summaries(tx));
        VEXA_ASSIGN_OR_RETURN(runs, last_runs(tx));
    }
    std::map<std::string, Json> out;
    for (const std::string& provider : providers) {
        // The same two conditions as in run, so a provider is shown as supported exactly when run
        // would accept it.
        const bool supported = report_format_of(provider).has_value() && config_.bases.count(provider) != 0;
        const ProxySummary* p = found(proxied, provider);
        const ProxySummary proxy = p ? *p : ProxySummary{};
        const PolledSummary* q = found(polled_all, provider);
        const PolledSummary polled = q ? *q : PolledSummary{};
        // Polled rows hold only the usage beyond the proxied rows, so the two
        // costs add up without counting a call twice. Rows whose every cost is
        // unknown have no stored cost at all, not $0.
        const std::int64_t rows = proxy.rows + polled.rows;
        const std::int64_t unknown = proxy.unknown_cost_rows + polled.unknown_cost_rows;
        // With 3 rows of which 3 are unknown the cost is null; with 1 unknown it is the sum of the
        // other two, marked partial. With no rows it is 0, because nothing was used.
        Json stored_cost = rows > 0 && unknown == rows
                               ? Json(nullptr)
                               : Json(static_cast<double>(proxy.known_cost_micros + polled.known_cost_micros) / 1e6);
        Json record = {
            {"supported", supported},
            {"support_tier", supported ? "SUPPORTED" : "UNSUPPORTED"},
            {"stored_rows", rows},
            {"stored_cost", std::move(stored_cost)},
            {"stored_cost_partial", unknown > 0 && unknown < rows},
            {"last_ingest_at", iso_or_null(std::max(proxy.last_ms, polled.last_stored_ms))},
            {"capture_breakdown",
             {{"proxy_request", {{"stored_rows", proxy.rows}, {"last_ingest_at", iso_or_null(proxy.last_ms)}}},
              {"polling_admin",
               {{"stored_rows", polled.rows}, {"last_ingest_at", iso_or_null(polled.last_stored_ms)}}}}}};
        // Demo records end here and carry no last_attempt_at, last_success_at, last_result or
        // credential_sufficiency.
        if (demo) {
            record["status"] = supported ? "paused" : "unsupported";
            record["key_source"] = nullptr;
            record["detail"] = "Demo modes never run real API collectors.";
            out[provider] = std::move(record);
            continue;
        }
        // Follows the order of admin_key, environment before vault, so the source shown is the one
        // a run would use.
        const char* source = nullptr;
        if (supported) {
            if (env_key_present(provider)) {
                source = "env";
            } else {
                VEXA_ASSIGN_OR_RETURN(auto stored,
                                      usable_secret(tx, box_, AppMode::Live, provider, AuthType::AdminKey));
                if (stored) source = "vault";
            }
        }
        record["key_source"] = source ? Json(source) : Json(nullptr);
        const LastRun* run = found(runs, provider);
        std::string run_status = run ? run->status : "idle";
        record["last_attempt_at"] = run && run->attempt_ms ? iso_or_null(*run->attempt_ms) : Json(nullptr);
        record["last_success_at"] = run && run->success_ms ? iso_or_null(*run->success_ms) : Json(nullptr);
        record["last_result"] = run ? Json(run->result) : Json(nullptr);
        record["credential_sufficiency"] = run ? run->sufficiency : "UNKNOWN";
        std::string detail = run ? run->detail : "";
        // The first matching case wins: no collector, then recording switched off, then no key,
        // and last what the latest run recorded. A paused provider is thus shown as paused even
        // when its key is missing too.
        if (!supported) {
            record["status"] = "unsupported";
            detail = "This provider does not currently have a backend admin polling collector.";
        } else if (!recording) {
            record["status"] = "paused";
            detail = "Background Recording is OFF, so autonomous API sync is paused.";
        } else if (!source) {
            record["status"] = "missing_key";
            // Text left by another kind of run, such as a successful sync before the key was
            // removed, would contradict the missing_key status and is replaced.
            if (detail.empty() || run_status != "missing_key")
                detail = std::string("No admin key: set ") + env_name(provider) +
                         " or store an enabled Admin key credential in the live vault.";
        } else {
            // A key has turned up since the run that found none, so that old status no longer
            // holds.
            record["status"] = run_status == "missing_key" ? "idle" : run_status;
        }
        record["detail"] = detail;
        out[provider] = std::move(record);
    }
    return out;
}

}  // namespace vexa::service
