#include "storage/migrations.hpp"

namespace vexa::service {

const std::vector<Migration>& schema_migrations() {
    static const std::vector<Migration> list = {
        {1,
         // Small JSON documents per app mode: the settings keys ("settings")
         // and the sandbox demonstration state ("sandbox").
         "CREATE TABLE mode_documents ("
         "  mode TEXT NOT NULL, space TEXT NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL,"
         "  updated_at INTEGER NOT NULL, PRIMARY KEY (mode, space, name));"
         // Values of the device rather than of a mode: the Master PIN hash and
         // its attempt counter.
         "CREATE TABLE device_values ("
         "  name TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at INTEGER NOT NULL);"
         // Provider API keys, sealed with the key file beside the database.
         // project is '' for the global key of a provider.
         "CREATE TABLE provider_keys ("
         "  mode TEXT NOT NULL, project TEXT NOT NULL, provider TEXT NOT NULL,"
         "  nonce BLOB NOT NULL, sealed BLOB NOT NULL, masked TEXT NOT NULL,"
         "  updated_at INTEGER NOT NULL, PRIMARY KEY (mode, project, provider));"
         "PRAGMA user_version = 1;"},
    };
    return list;
}

}  // namespace vexa::service
