// Decides, before a proxied request is forwarded, whether it may go: the
// kill switches (global, provider, model, project) and the enforced limits
// of enforced_limits_v1 (global, provider, model, project scopes; dollar
// budgets over rolling hour / day / 30 days, RPM and TPM over the last
// minute). Admission and the reservation of the request's estimate happen
// under one lock, so concurrent requests cannot all squeeze under a limit;
// the reservation is dropped once the request's row is stored. Any failure
// to read the store blocks the request.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "metering/request_row.hpp"
#include "storage/database.hpp"

namespace vexa::service {

class PriceTable;

struct RequestEstimate {
    std::optional<std::int64_t> cost_micros;  // none when the model has no known price
    std::int64_t tokens = 0;
};

enum class BlockKind { None, KillSwitch, Limit, Unpriced, StoreUnavailable };

struct AdmissionTarget {
    std::string provider;
    std::string model;      // raw label
    std::string model_key;
    std::string project;
};

class Admission;

// What a refusal tells the caller about trying again.
struct RetryAdvice {
    bool never = false;                // waiting cannot help: a switch, a budget, a request over a rate on its own
    std::optional<int> after_seconds;  // a per-minute rate has room again this many seconds from now
};

class AdmissionControl {
public:
    AdmissionControl(Database& db, const PriceTable& prices) : db_(db), prices_(prices) {}

    struct Decision {
        BlockKind block = BlockKind::None;
        std::string message;  // the clear reason, shown to the caller
        RetryAdvice retry;     // nothing said when the store could not be read
        std::unique_ptr<Admission> admission;  // set when allowed
    };

    Decision admit(const AdmissionTarget& target, const RequestEstimate& estimate);

    // Stores the row and then drops the reservation, in that order, so the
    // request is always counted by one of the two.
    Result<void> record(std::unique_ptr<Admission> admission, const RequestRow& row);

private:
    friend class Admission;

// What a refusal tells the caller about trying again.
struct RetryAdvice {
    bool never = false;                // waiting cannot help: a switch, a budget, a request over a rate on its own
    std::optional<int> after_seconds;  // a per-minute rate has room again this many seconds from now
};
    struct Reservation {
        std::uint64_t id;
        AdmissionTarget target;
        RequestEstimate estimate;
        std::int64_t since_ms;
    };
    void release(std::uint64_t id);
    Decision check_locked(Tx& tx, const nlohmann::json& settings, const AdmissionTarget& target,
                          const RequestEstimate& estimate, std::int64_t now_ms);

    Database& db_;
    const PriceTable& prices_;
    std::mutex mu_;
    std::vector<Reservation> reserved_;
    std::uint64_t next_id_ = 1;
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
    AdmissionControl& owner_;
    std::uint64_t id_;
};

}  // namespace vexa::service
