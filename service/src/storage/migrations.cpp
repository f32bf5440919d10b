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
        {2,
         // Proxied provider requests, one row each. cost_micros is null when
         // the price or a token count was unknown (never counted as 0).
         "CREATE TABLE requests ("
         "  id INTEGER PRIMARY KEY, mode TEXT NOT NULL, ts_ms INTEGER NOT NULL,"
         "  provider TEXT NOT NULL, model TEXT NOT NULL, model_key TEXT NOT NULL, project TEXT NOT NULL,"
         "  endpoint TEXT NOT NULL, input_tokens INTEGER, output_tokens INTEGER, cached_tokens INTEGER,"
         "  latency_ms INTEGER NOT NULL, status INTEGER NOT NULL, cost_micros INTEGER,"
         "  capture_method TEXT NOT NULL, streamed INTEGER NOT NULL);"
         "CREATE INDEX requests_by_time ON requests (mode, ts_ms);"
         "CREATE INDEX requests_by_provider ON requests (mode, provider, ts_ms);"
         "PRAGMA user_version = 2;"},
    };
    return list;
}

}  // namespace vexa::service
