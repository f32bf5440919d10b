// Page events through the framework: every page of every open window.
#pragma once

#include "commands/prefs/event_sink.hpp"

namespace platform {
class App;
}

namespace vexa::shell {

class AppEventSink : public prefs::EventSink {
public:
    explicit AppEventSink(platform::App& app) : app_(app) {}
    Result<void> emit(std::string_view event, std::string_view payload_json) override;

private:
    platform::App& app_;
};

}  // namespace vexa::shell
