// What the page commands need of the backend supervision: the report of who
// owns the backend's port. It never fails; evidence that cannot be gathered
// is described inside the record. The record is ordered JSON so its keys
// reach the page in the record's declared order.
// Header only, so the implementer does not depend on the command table.
#pragma once

#include <nlohmann/json.hpp>

namespace vexa::commands {

class RuntimeDoctor {
public:
    virtual ~RuntimeDoctor() = default;
    virtual nlohmann::ordered_json load_runtime_doctor_context() = 0;
};

}  // namespace vexa::commands
