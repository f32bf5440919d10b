/*
 * Forwards page events unchanged to the platform app, which must outlive the sink.
 */
#include "shell/app_event_sink.hpp"

#include "platform/app.hpp"

namespace vexa::shell {

Result<void> AppEventSink::emit(std::string_view event, std::string_view payload_json) {
    return app_.emit(event, payload_json);
}

}  // namespace vexa::shell
