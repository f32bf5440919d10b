// An EventSink that remembers every event, and can be told to fail.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "prefs/event_sink.hpp"

namespace vexa::test {

class RecordingEventSink : public prefs::EventSink {
public:
    Result<void> emit(std::string_view event, std::string_view payload_json) override {
        if (failing) return fail(ErrorKind::Other, "event delivery failed");
        events.emplace_back(std::string(event), std::string(payload_json));
        return ok();
    }

    std::vector<std::pair<std::string, std::string>> events;
    bool failing = false;
};

}  // namespace vexa::test
