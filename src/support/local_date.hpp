// The calendar date ("YYYY-MM-DD") in the machine's time zone of an instant
// in Unix milliseconds: the day spending, budgets and credits are counted by.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {

std::string local_date_of(std::int64_t unix_ms);

}  // namespace vexa
