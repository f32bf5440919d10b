// Decides, before a proxied request is forwarded, whether it may go: the
// kill switches (global, provider, model, project) and the enforced limits
// of enforced_limits_v1 (global, provider, model, project scopes; dollar
// budgets over rolling hour / day / 30 days, RPM and TPM over the last
// minute). Admission and the reservation of the request's estimate happen
// under one lock, so concurrent requests cannot all squeeze under a limit;
// the reservation is dropped once the request's row is stored. Any failure
// to read the store blocks the request.
//
// A row the store refuses (another program holding its write lock, say) is
// kept in memory with its real cost as a reservation, and written by a
// background retry as soon as the store takes writes again; until then the
// traffic of every scope with a budget is blocked, since spend that lives
// only in memory would be lost with the process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "metering/request_estimate.hpp"
#include "metering/request_row.hpp"
#include "metering/row_commits.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class PriceTable;
class SettingsService;

enum class BlockKind { None, KillSwitch, Limit, Unpriced, Unsized, ModelUnknown, StoreUnavailable };

// What the request tells of its model. A model the request does not tell
// may be one a switch or limit is set on, so while one is set such a
// request is refused.
enum class ModelEvidence {
    Named,       // the body or path names it, or the endpoint takes none
    Unreadable,  // the body could not be read (not JSON, model not a clean text, ...)
    Missing,     // an endpoint that runs a model, and nothing names one
};

struct AdmissionTarget {
    std::string provider;
    std::string model;  // raw label
    std::string model_key;
    std::string project;
    ModelEvidence model_evidence = ModelEvidence::Named;
};

class Admission;

// What a refusal tells the caller about trying again.
struct RetryAdvice {
    bool never = false;                // waiting cannot help: a switch, a budget, a request over a rate on its own
    std::optional<int> after_seconds;  // a per-minute rate has room again this many seconds from now
};

class AdmissionControl {
public:
    AdmissionControl(const Clock& clock, Database& db, SettingsService& settings, const PriceTable& prices);
    ~AdmissionControl();
    AdmissionControl(const AdmissionControl&) = delete;
    AdmissionControl& operator=(const AdmissionControl&) = delete;

    // What the flight rules made of a refusal for an enforced limit.
    enum class Flight { None, Observed, RerouteAsked };

    struct Decision {
        BlockKind block = BlockKind::None;
        std::string message;                   // the clear reason, shown to the caller
        RetryAdvice retry;                     // nothing said when the store could not be read
        std::unique_ptr<Admission> admission;  // set when allowed
        // Observed: allowed and reserved although `message` would have
        // refused it. RerouteAsked: refused, and the rules name
        // `reroute_model` ("" when none) as this provider's fallback.
        Flight flight = Flight::None;
        std::string reroute_model;
    };

    // Apply: the stored flight rules decide over a refusal for an enforced
    // limit. Plain: a refusal stands (a reroute's fallback is admitted so).
    enum class Rules { Apply, Plain };

    Decision admit(const AdmissionTarget& target, const RequestEstimate& estimate, Rules rules = Rules::Apply);
    // The same inside a read of this store that the caller holds (one that
    // reads more for the same request); a failure means the store could not
    // be read, which refuses the request as unreadable() says.
    Result<Decision> admit(Tx& tx, const AdmissionTarget& target, const RequestEstimate& estimate,
                           Rules rules = Rules::Apply);
    // The refusal of a request whose switches and limits could not be read.
    static Decision unreadable();

    // Stores the row and drops the reservation with its commit, so the
    // request is always counted by exactly one of the two. A failure means
    // the store refused the row: it is held (and counted) until a retry
    // writes it.
    Result<void> record(std::unique_ptr<Admission> admission, const RequestRow& row);

    // The reservation row of an admitted call, stored before it is
    // forwarded (in a group with other calls' rows); its id.
    Result<std::int64_t> reserve_row(const RequestRow& row, std::optional<std::int64_t> cost_micros);

private:
    friend class Admission;
    struct Reservation {
        std::uint64_t id;
        AdmissionTarget target;
        RequestEstimate estimate;
        std::int64_t since_ms;
    };
    struct Unwritten {
        RequestRow row;
        std::unique_ptr<Admission> admission;
    };
    void release(std::uint64_t id);
    // Drops the holds of rows just committed; called with the store held.
    void drop_holds(std::span<const std::uint64_t> ids);
    void restate_hold(std::uint64_t id, const RequestRow& row);  // with mu_ held
    void apply_flight_rules(const nlohmann::json& settings, const AdmissionTarget& target, Decision& d);
    Decision check_locked(Tx& tx, const nlohmann::json& settings, const AdmissionTarget& target,
                          const RequestEstimate& estimate, std::int64_t now_ms);
    void hold_unwritten(std::unique_ptr<Admission> admission, const RequestRow& row);
    void retry_loop();

    // Beyond this many held rows every proxied request is refused: memory
    // stays bounded however long the store refuses writes.
    static constexpr std::size_t kMaxUnwritten = 10'000;

    const Clock& clock_;
    Database& db_;
    ScopeSpend spend_;           // budgets' sums, kept with the rows committed
    RowCommits commits_;         // rows of concurrent calls share a transaction
    SettingsService& settings_;  // parsed once per change, not per call
    const PriceTable& prices_;
    // Taken inside the store's connection (a read or a commit), never the
    // other way round.
    std::mutex mu_;
    std::vector<Reservation> reserved_;
    std::uint64_t next_id_ = 1;
    std::vector<Unwritten> unwritten_;  // oldest first
    std::condition_variable retry_cv_;
    bool stopping_ = false;
    std::thread retry_thread_;  // started with the first held row
};

// An admitted request's hold on its estimate; dropping it without record()
// (the request failed before an answer) releases the hold.
class Admission {
public:
    Admission(AdmissionControl& owner, std::uint64_t id) : owner_(owner), id_(id) {}
    ~Admission() { owner_.release(id_); }
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;

private:
    friend class AdmissionControl;
    AdmissionControl& owner_;
    std::uint64_t id_;
};

}  // namespace vexa::service
