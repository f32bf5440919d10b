// The frontier status while no page is shown (no tab reported and no pin,
// or a gate that shows none) differs from one moment to the next only in
// its gauge's "generated_at". Its texts are kept per mode, gate and
// recording switch, cut around that stamp, and a poll writes in the time.
//
// The cut is checked once when it is made: written at a second, distant
// moment it must read exactly as the status built there, else the status is
// built whole on every call as before.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "core/app_mode.hpp"

namespace vexa::service {

enum class FrontierGate;

// The status parts as the answers write them.
struct FrontierStatusTexts {
    std::string context_gauge;
    std::string frontier;
};

class QuietStatusTexts {
public:
    // The status written at a moment, with no tab and no pin.
    using Build = std::function<FrontierStatusTexts(std::int64_t now_ms)>;
    FrontierStatusTexts texts(AppMode mode, FrontierGate gate, bool recording_enabled, std::int64_t now_ms,
                              const Build& build);

private:
    struct Cut {
        bool usable = false;
        std::string gauge_head;  // through generated_at's opening quote
        std::string gauge_tail;  // from its closing quote
        std::string frontier;
    };
    static Cut cut_of(const Build& build);
    std::mutex mu_;
    std::map<std::tuple<AppMode, FrontierGate, bool>, Cut> cuts_;
};

}  // namespace vexa::service
