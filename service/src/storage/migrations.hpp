// The ordered schema history. Each entry upgrades version N-1 to N and sets
// PRAGMA user_version = N as its last statement.
#pragma once

#include <vector>

namespace vexa::service {

struct Migration {
    int version;
    const char* sql;
};

const std::vector<Migration>& schema_migrations();

}  // namespace vexa::service
