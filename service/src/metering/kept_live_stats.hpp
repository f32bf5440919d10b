// The live stats answer whole, per app mode: the kept stats record with the
// flight rules' member added. That member comes from the mode's stored
// settings (a new object whenever they change) and the counters in memory,
// so the answer is made again exactly when the record, the settings object
// or a counter is not the one it was made from.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/app_mode.hpp"
#include "metering/flight_counters.hpp"

namespace vexa::service {

struct LiveStatsParts {
    std::shared_ptr<const std::string> record;
    std::shared_ptr<const nlohmann::json> settings;
    FlightCounts counts;
    bool operator==(const LiveStatsParts&) const = default;  // the same objects, the same counts
};

class KeptLiveStats {
public:
    // make() returns the answer's text for these parts.
    template <class Make>
    std::shared_ptr<const std::string> text(AppMode mode, LiveStatsParts parts, Make&& make) {
        std::lock_guard lock(mu_);
        Entry& e = entries_[static_cast<std::size_t>(mode)];
        if (e.text && e.parts == parts) return e.text;
        auto made = std::make_shared<const std::string>(make());
        e = Entry{std::move(parts), std::move(made)};
        return e.text;
    }

private:
    struct Entry {
        LiveStatsParts parts;
        std::shared_ptr<const std::string> text;
    };
    std::mutex mu_;
    std::array<Entry, 3> entries_;  // by AppMode
};

}  // namespace vexa::service
