// Where page events go: the shell delivers each one to every window. The
// payload is compact JSON text, so records keep their declared key order.
#pragma once

#include <string_view>

#include "support/result.hpp"

namespace vexa::prefs {

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual Result<void> emit(std::string_view event, std::string_view payload_json) = 0;
};

}  // namespace vexa::prefs
