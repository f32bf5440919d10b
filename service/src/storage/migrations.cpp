#include "storage/migrations.hpp"

#define kRollupAdd                                                                                                  \
    " requests = requests + 1, known_cost_micros = known_cost_micros + excluded.known_cost_micros,"                 \
    " unknown_cost_rows = unknown_cost_rows + excluded.unknown_cost_rows, tokens = tokens + excluded.tokens,"       \
    " unknown_token_rows = unknown_token_rows + excluded.unknown_token_rows,"                                       \
    " input_tokens = input_tokens + excluded.input_tokens, output_tokens = output_tokens + excluded.output_tokens," \
    " cached_tokens = cached_tokens + excluded.cached_tokens, last_ts_ms = MAX(last_ts_ms, excluded.last_ts_ms),"   \
    " error_rows = error_rows + excluded.error_rows, latency_sum_ms = latency_sum_ms + excluded.latency_sum_ms"

#define kRollupInsert                                                                                        \
    "  INSERT INTO request_rollup (mode, span_ms, bucket_ms, provider, model, requests, known_cost_micros, " \
    "unknown_cost_rows,"                                                                                     \
    " tokens, unknown_token_rows, input_tokens, output_tokens, cached_tokens, last_ts_ms, error_rows, latency_sum_ms)"

// One summary row's share of a new request row, added into the row of its span and bucket.
#define kRollupShare(span, bucket, is_error)                                                                    \
    kRollupInsert "  VALUES (NEW.mode, " span ", " bucket                                                       \
                  ", NEW.provider, NEW.model, 1, COALESCE(NEW.cost_micros, 0),"                                 \
                  "   NEW.cost_micros IS NULL, COALESCE(NEW.input_tokens, 0) + COALESCE(NEW.output_tokens, 0)," \
                  "   NEW.input_tokens IS NULL OR NEW.output_tokens IS NULL, COALESCE(NEW.input_tokens, 0),"    \
                  "   COALESCE(NEW.output_tokens, 0), COALESCE(NEW.cached_tokens, 0), NEW.ts_ms,"               \
                  "   " is_error                                                                                \
                  ", NEW.latency_ms)"                                                                           \
                  "  ON CONFLICT (mode, span_ms, bucket_ms, provider, model) DO UPDATE SET" kRollupAdd ";"

// The insert trigger that keeps the hourly, daily and all-time summary rows;
// is_error tells from NEW whether the request failed.
#define kRollupTrigger(is_error)                                                                         \
    "CREATE TRIGGER requests_rollup AFTER INSERT ON requests BEGIN" kRollupShare(                        \
        "3600000", "NEW.ts_ms - ((NEW.ts_ms % 3600000) + 3600000) % 3600000", is_error)                  \
        kRollupShare("86400000", "NEW.ts_ms - ((NEW.ts_ms % 86400000) + 86400000) % 86400000", is_error) \
            kRollupShare("0", "0", is_error) " END;"

// The summary rows of one span filled from the request rows already stored.
#define kRollupFill(span, bucket, is_error)                                                                            \
    "INSERT INTO request_rollup (mode, span_ms, bucket_ms, provider, model, requests, known_cost_micros, "             \
    "unknown_cost_rows,"                                                                                               \
    " tokens, unknown_token_rows, input_tokens, output_tokens, cached_tokens, last_ts_ms, error_rows, latency_sum_ms)" \
    " SELECT mode, " span ", " bucket                                                                                  \
    " AS b, provider, model, COUNT(*), COALESCE(SUM(cost_micros), 0),"                                                 \
    "  SUM(cost_micros IS NULL), SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)),"                         \
    "  SUM(input_tokens IS NULL OR output_tokens IS NULL), SUM(COALESCE(input_tokens, 0)),"                            \
    "  SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms), SUM(" is_error                    \
    "), SUM(latency_ms)"                                                                                               \
    " FROM requests GROUP BY mode, b, provider, model;"

// The local calendar day of a request time, as the UTC milliseconds of its
// first and one past its last instant, in the zone of the process that
// stores the row. A time the conversion does not place inside its own day
// (daylight-saving corner cases) gets the one-millisecond day [t, t + 1),
// which no reader takes for a whole day, so that day is summed otherwise.
#define kLocalDayStart(t) \
    "CAST(strftime('%s', " t " / 1000, 'unixepoch', 'localtime', 'start of day', 'utc') AS INTEGER) * 1000"
#define kLocalDayEnd(t) \
    "CAST(strftime('%s', " t " / 1000, 'unixepoch', 'localtime', 'start of day', '+1 day', 'utc') AS INTEGER) * 1000"
#define kLocalDayOf(t)                                        \
    "CASE WHEN " t " >= d.s AND " t " < d.e THEN d.s ELSE " t \
    " END AS day_start_ms,"                                   \
    " CASE WHEN " t " >= d.s AND " t " < d.e THEN d.e ELSE " t " + 1 END AS day_end_ms"

// The trigger of schema 5: five-minute, hourly, daily and all-time summary
// rows, and the local-day sums.
#define kRollupTrigger5(is_error) \
    "CREATE TRIGGER requests_rollup AFTER INSERT ON requests BEGIN"                                                        \
    kRollupShare("300000", "NEW.ts_ms - ((NEW.ts_ms % 300000) + 300000) % 300000", is_error)                               \
    kRollupShare("3600000", "NEW.ts_ms - ((NEW.ts_ms % 3600000) + 3600000) % 3600000", is_error)                           \
    kRollupShare("86400000", "NEW.ts_ms - ((NEW.ts_ms % 86400000) + 86400000) % 86400000", is_error)                       \
    kRollupShare("0", "0", is_error)                                                                                       \
    "  INSERT INTO request_local_days (mode, day_start_ms, day_end_ms, provider, requests, known_cost_micros,"            \
    "   unknown_cost_rows, tokens)"                                                                                        \
    "  SELECT NEW.mode, " kLocalDayOf("NEW.ts_ms") ", NEW.provider, 1, COALESCE(NEW.cost_micros, 0),"                       \
    "   NEW.cost_micros IS NULL, COALESCE(NEW.input_tokens, 0) + COALESCE(NEW.output_tokens, 0)"                           \
    "  FROM (SELECT " kLocalDayStart("NEW.ts_ms") " AS s, " kLocalDayEnd("NEW.ts_ms") " AS e) AS d WHERE 1"                 \
    "  ON CONFLICT (mode, day_start_ms, day_end_ms, provider) DO UPDATE SET requests = requests + 1,"                      \
    "   known_cost_micros = known_cost_micros + excluded.known_cost_micros,"                                                \
    "   unknown_cost_rows = unknown_cost_rows + excluded.unknown_cost_rows, tokens = tokens + excluded.tokens;"            \
    " END;"

#define kFailedRow(prefix) prefix "status = 0 OR " prefix "status >= 400 OR " prefix "outcome <> 'complete'"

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
        {3,
         // Running sums of the request rows per app mode, provider and model,
         // over UTC hours (span 3600000), UTC days (86400000) and all time
         // (span 0, bucket 0), so the statistics read a few hundred summary
         // rows instead of every request. Unknown costs and token counts are
         // counted beside the sums of the known ones. A trigger keeps them in
         // the same transaction as each insert; rows are never updated or deleted.
         "CREATE TABLE request_rollup ("
         "  mode TEXT NOT NULL, span_ms INTEGER NOT NULL, bucket_ms INTEGER NOT NULL,"
         "  provider TEXT NOT NULL, model TEXT NOT NULL, requests INTEGER NOT NULL,"
         "  known_cost_micros INTEGER NOT NULL, unknown_cost_rows INTEGER NOT NULL,"
         "  tokens INTEGER NOT NULL, unknown_token_rows INTEGER NOT NULL,"
         "  input_tokens INTEGER NOT NULL, output_tokens INTEGER NOT NULL, cached_tokens INTEGER NOT NULL,"
         "  last_ts_ms INTEGER NOT NULL, error_rows INTEGER NOT NULL, latency_sum_ms INTEGER NOT NULL,"
         "  PRIMARY KEY (mode, span_ms, bucket_ms, provider, model)) WITHOUT ROWID;"
         "INSERT INTO request_rollup (mode, span_ms, bucket_ms, provider, model, requests, known_cost_micros, "
         "unknown_cost_rows, tokens, unknown_token_rows, input_tokens, output_tokens, cached_tokens, last_ts_ms, "
         "error_rows, latency_sum_ms)"
         " SELECT mode, 3600000, ts_ms - ((ts_ms % 3600000) + 3600000) % 3600000 AS b, provider, model, COUNT(*), "
         "COALESCE(SUM(cost_micros), 0),"
         "  SUM(cost_micros IS NULL), SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)),"
         "  SUM(input_tokens IS NULL OR output_tokens IS NULL), SUM(COALESCE(input_tokens, 0)),"
         "  SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
         "  SUM(status = 0 OR status >= 400), SUM(latency_ms)"
         " FROM requests GROUP BY mode, b, provider, model;"
         "INSERT INTO request_rollup (mode, span_ms, bucket_ms, provider, model, requests, known_cost_micros, "
         "unknown_cost_rows, tokens, unknown_token_rows, input_tokens, output_tokens, cached_tokens, last_ts_ms, "
         "error_rows, latency_sum_ms)"
         " SELECT mode, 86400000, ts_ms - ((ts_ms % 86400000) + 86400000) % 86400000 AS b, provider, model, COUNT(*), "
         "COALESCE(SUM(cost_micros), 0),"
         "  SUM(cost_micros IS NULL), SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)),"
         "  SUM(input_tokens IS NULL OR output_tokens IS NULL), SUM(COALESCE(input_tokens, 0)),"
         "  SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
         "  SUM(status = 0 OR status >= 400), SUM(latency_ms)"
         " FROM requests GROUP BY mode, b, provider, model;"
         "INSERT INTO request_rollup (mode, span_ms, bucket_ms, provider, model, requests, known_cost_micros, "
         "unknown_cost_rows, tokens, unknown_token_rows, input_tokens, output_tokens, cached_tokens, last_ts_ms, "
         "error_rows, latency_sum_ms)"
         " SELECT mode, 0, 0 AS b, provider, model, COUNT(*), COALESCE(SUM(cost_micros), 0),"
         "  SUM(cost_micros IS NULL), SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0)),"
         "  SUM(input_tokens IS NULL OR output_tokens IS NULL), SUM(COALESCE(input_tokens, 0)),"
         "  SUM(COALESCE(output_tokens, 0)), SUM(COALESCE(cached_tokens, 0)), MAX(ts_ms),"
         "  SUM(status = 0 OR status >= 400), SUM(latency_ms)"
         " FROM requests GROUP BY mode, b, provider, model;" kRollupTrigger("NEW.status = 0 OR NEW.status >= 400")
         // The partial hours at a window's edges are summed from the rows
         // themselves; this index answers them without touching the table.
         "CREATE INDEX requests_edge ON requests (mode, ts_ms, provider, model, cost_micros, input_tokens,"
         " output_tokens, cached_tokens, status, latency_ms);"
         "PRAGMA user_version = 3;"},
        {4,
         // How each request ended: "complete", or "upstream_cut" (the
         // provider's answer stopped before its end, or never came),
         // "upstream_error" (the provider reported an error inside its
         // answer) or "client_abort" (the caller went away). Any end but
         // complete counts as an error, like a failing status.
         "ALTER TABLE requests ADD COLUMN outcome TEXT NOT NULL DEFAULT 'complete';"
         "DROP TRIGGER requests_rollup;" kRollupTrigger(
             "NEW.status = 0 OR NEW.status >= 400 OR NEW.outcome <> 'complete'") "DROP INDEX requests_edge;"
                                                                                 "CREATE INDEX requests_edge ON "
                                                                                 "requests (mode, ts_ms, provider, "
                                                                                 "model, cost_micros, input_tokens,"
                                                                                 " output_tokens, cached_tokens, "
                                                                                 "status, outcome, latency_ms);"
                                                                                 "PRAGMA user_version = 4;"},
        {5,
         // Five-minute summary rows (span 300000), so a window's edges sum at
         // most five minutes of request rows; and the sums per local calendar
         // day and provider for the daily spending: a local day is summed from
         // its one row there when every row overlapping it spans exactly that
         // day, which holds unless the zone changed since the rows were
         // stored (or the day is a daylight-saving corner case); otherwise
         // the day is summed from the hourly rows or the request rows.
         kRollupFill(
             "300000", "ts_ms - ((ts_ms % 300000) + 300000) % 300000",
             kFailedRow(
                 "")) "CREATE TABLE request_local_days ("
                      "  mode TEXT NOT NULL, day_start_ms INTEGER NOT NULL, day_end_ms INTEGER NOT NULL, provider TEXT "
                      "NOT NULL,"
                      "  requests INTEGER NOT NULL, known_cost_micros INTEGER NOT NULL, unknown_cost_rows INTEGER NOT "
                      "NULL,"
                      "  tokens INTEGER NOT NULL, PRIMARY KEY (mode, day_start_ms, day_end_ms, provider)) WITHOUT "
                      "ROWID;"
                      // The stored rows' days: a five-minute summary row whose bucket
                      // lies inside one day (in every zone in use today) counts there
                      // whole, so the zone is consulted once per bucket rather than per
                      // row; the rows of any other bucket are placed one by one.
                      "CREATE TEMP TABLE local_day_buckets AS SELECT mode, bucket_ms, provider, requests, "
                      "known_cost_micros,"
                      " unknown_cost_rows, tokens, " kLocalDayStart("bucket_ms") " AS s, " kLocalDayEnd(
                          "bucket_ms") " AS e"
                                       " FROM request_rollup WHERE span_ms = 300000;"
                                       "INSERT INTO request_local_days (mode, day_start_ms, day_end_ms, provider, "
                                       "requests, known_cost_micros,"
                                       " unknown_cost_rows, tokens)"
                                       " SELECT mode, s, e, provider, SUM(requests), SUM(known_cost_micros), "
                                       "SUM(unknown_cost_rows), SUM(tokens)"
                                       " FROM local_day_buckets WHERE bucket_ms >= s AND bucket_ms + 300000 <= e GROUP "
                                       "BY mode, s, e, provider;"
                                       "INSERT INTO request_local_days (mode, day_start_ms, day_end_ms, provider, "
                                       "requests, known_cost_micros,"
                                       " unknown_cost_rows, tokens)"
                                       " SELECT mode, day_start_ms, day_end_ms, provider, COUNT(*), "
                                       "COALESCE(SUM(cost_micros), 0), SUM(cost_micros IS NULL),"
                                       "  SUM(COALESCE(input_tokens, 0) + COALESCE(output_tokens, 0))"
                                       " FROM (SELECT mode, provider, cost_micros, input_tokens, "
                                       "output_tokens, " kLocalDayOf("ts_ms") "  FROM (SELECT *, " kLocalDayStart(
                                           "ts_ms") " AS s, " kLocalDayEnd("ts_ms") " AS e FROM requests"
                                                                                    "   WHERE (mode, ts_ms - ((ts_ms % "
                                                                                    "300000) + 300000) % 300000) IN"
                                                                                    "    (SELECT mode, bucket_ms FROM "
                                                                                    "local_day_buckets WHERE NOT "
                                                                                    "(bucket_ms >= s AND bucket_ms + "
                                                                                    "300000 <= e))) AS d)"
                                                                                    " GROUP BY mode, day_start_ms, "
                                                                                    "day_end_ms, provider"
                                                                                    " ON CONFLICT (mode, day_start_ms, "
                                                                                    "day_end_ms, provider) DO UPDATE "
                                                                                    "SET requests = requests + "
                                                                                    "excluded.requests,"
                                                                                    "  known_cost_micros = "
                                                                                    "known_cost_micros + "
                                                                                    "excluded.known_cost_micros,"
                                                                                    "  unknown_cost_rows = "
                                                                                    "unknown_cost_rows + "
                                                                                    "excluded.unknown_cost_rows, "
                                                                                    "tokens = tokens + excluded.tokens;"
                                                                                    "DROP TABLE local_day_buckets;"
                                                                                    "DROP TRIGGER "
                                                                                    "requests_rollup;" kRollupTrigger5(
                                                                                        kFailedRow(
                                                                                            "NEW.")) "PRAGMA "
                                                                                                     "user_version = "
                                                                                                     "5;"},
        {6,
         // Provider credentials, one store per app mode, several per
         // provider: labelled, enabled or not, at most one default per
         // provider (times in ms). Each global key of provider_keys becomes
         // its provider's enabled default "Default" api_key; the project
         // override keys stay where they are.
         "CREATE TABLE provider_credentials ("
         "  id TEXT PRIMARY KEY, mode TEXT NOT NULL, provider TEXT NOT NULL, label TEXT NOT NULL,"
         "  auth_type TEXT NOT NULL, nonce BLOB NOT NULL, sealed BLOB NOT NULL, masked TEXT NOT NULL,"
         "  enabled INTEGER NOT NULL, is_default INTEGER NOT NULL,"
         "  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);"
         "CREATE INDEX provider_credentials_by_provider ON provider_credentials (mode, provider, created_at);"
         "CREATE UNIQUE INDEX provider_credentials_one_default ON provider_credentials (mode, provider)"
         " WHERE is_default = 1;"
         "INSERT INTO provider_credentials (id, mode, provider, label, auth_type, nonce, sealed, masked, enabled,"
         " is_default, created_at, updated_at)"
         " SELECT 'cred_' || lower(hex(randomblob(12))), mode, provider, 'Default', 'api_key', nonce, sealed, masked,"
         " 1, 1, updated_at * 1000, updated_at * 1000 FROM provider_keys WHERE project = '';"
         "DELETE FROM provider_keys WHERE project = '';"
         "PRAGMA user_version = 6;"},
        {7,
         // Usage read from the providers' organisation reports (live only):
         // per provider, model and report bucket, what the reports counted
         // beyond the proxied request rows of that bucket, so the two sum
         // without counting a request twice. requests and cost_micros are
         // null where the report or the price leaves them unknown.
         "CREATE TABLE polled_usage ("
         "  mode TEXT NOT NULL, provider TEXT NOT NULL, model_key TEXT NOT NULL, model TEXT NOT NULL,"
         "  bucket_start_ms INTEGER NOT NULL, bucket_end_ms INTEGER NOT NULL, requests INTEGER,"
         "  input_tokens INTEGER NOT NULL, output_tokens INTEGER NOT NULL, cached_tokens INTEGER NOT NULL,"
         "  cost_micros INTEGER, stored_at_ms INTEGER NOT NULL,"
         // A table with row ids, so its changes move the stamps the kept answers check.
         "  PRIMARY KEY (mode, provider, model_key, bucket_start_ms));"
         // The last collector run per provider, for the background status.
         "CREATE TABLE collector_runs ("
         "  provider TEXT PRIMARY KEY, status TEXT NOT NULL, last_attempt_ms INTEGER, last_success_ms INTEGER,"
         "  last_result TEXT NOT NULL, detail TEXT NOT NULL, credential_sufficiency TEXT NOT NULL);"
         "PRAGMA user_version = 7;"},
        {8,
         // The capture methods of a provider's rows in a window, found by
         // seeks instead of a scan (the daily spending names the spend of
         // each method).
         "CREATE INDEX IF NOT EXISTS requests_by_capture ON requests (mode, provider, capture_method, ts_ms);"
         "PRAGMA user_version = 8;"},
        {9,
         // Alert delivery: every send, refusal, cooldown and confirmed
         // receipt (times in ms, UTC; recipients masked; the destination as a
         // keyed digest, for the cooldown check); the pending receipt code of
         // each channel, hashed; sealed values (sender secrets, chat webhook
         // addresses, the push signing key) by scope and name; and the
         // browsers' push subscriptions, sealed, by endpoint fingerprint.
         "CREATE TABLE IF NOT EXISTS notification_events ("
         "  id INTEGER PRIMARY KEY, mode TEXT NOT NULL, channel TEXT NOT NULL, event_key TEXT NOT NULL,"
         "  event_type TEXT NOT NULL, severity TEXT NOT NULL, status TEXT NOT NULL, detail TEXT NOT NULL,"
         "  recipient TEXT NOT NULL, destination_key TEXT NOT NULL, cooldown_ms INTEGER NOT NULL,"
         "  created_ms INTEGER NOT NULL, sent_ms INTEGER);"
         "CREATE INDEX IF NOT EXISTS notification_events_by_channel ON notification_events (mode, channel, created_ms);"
         "CREATE TABLE IF NOT EXISTS notification_receipts ("
         "  mode TEXT NOT NULL, channel TEXT NOT NULL, code_digest TEXT NOT NULL, created_ms INTEGER NOT NULL,"
         "  wrong_tries INTEGER NOT NULL, PRIMARY KEY (mode, channel));"
         "CREATE TABLE IF NOT EXISTS notification_sealed ("
         "  scope TEXT NOT NULL, name TEXT NOT NULL, nonce BLOB NOT NULL, sealed BLOB NOT NULL,"
         "  shown TEXT NOT NULL, updated_ms INTEGER NOT NULL, PRIMARY KEY (scope, name));"
         "CREATE TABLE IF NOT EXISTS web_push_subscriptions ("
         "  mode TEXT NOT NULL, fingerprint TEXT NOT NULL, host TEXT NOT NULL, nonce BLOB NOT NULL,"
         "  sealed BLOB NOT NULL, created_ms INTEGER NOT NULL, PRIMARY KEY (mode, fingerprint));"
         "PRAGMA user_version = 9;"},
        {10,
         // The newest event of each status per channel, which the status the
         // pages poll asks for, found by one seek each.
         "CREATE INDEX IF NOT EXISTS notification_events_by_status ON notification_events (mode, channel, status, "
         "created_ms);"
         "PRAGMA user_version = 10;"},
        {11,
         // The polled buckets of a window found by a range seek instead of
         // a scan and sort of every bucket (the budget checks and the
         // statistics read them by mode and start time).
         "CREATE INDEX IF NOT EXISTS polled_usage_by_start ON polled_usage (mode, bucket_start_ms);"
         "PRAGMA user_version = 11;"},
        {12,
         // A proxied call admitted and about to be forwarded, written before
         // any byte goes upstream and removed in the transaction that stores
         // its request row. One still here at start-up belongs to a call the
         // process did not outlive: the provider may bill it, so it becomes
         // a request row at its reservation, marked "unsettled". Nothing sums
         // this table: a call is counted by its reservation in memory while
         // it runs, by its row after.
         "CREATE TABLE IF NOT EXISTS request_reservations ("
         "  id INTEGER PRIMARY KEY, mode TEXT NOT NULL, ts_ms INTEGER NOT NULL, provider TEXT NOT NULL,"
         "  model TEXT NOT NULL, model_key TEXT NOT NULL, project TEXT NOT NULL, endpoint TEXT NOT NULL,"
         "  streamed INTEGER NOT NULL, capture_method TEXT NOT NULL, cost_micros INTEGER);"
         "PRAGMA user_version = 12;"},
        {13,
         // The stored request rows per app mode, provider and capture
         // method, so the runway names each provider's mix of methods from a
         // handful of rows instead of counting every request. Filled from
         // the rows already stored and kept by the insert, like the summary
         // rows; request rows are never updated or deleted.
         "CREATE TABLE IF NOT EXISTS request_capture_counts ("
         "  mode TEXT NOT NULL, provider TEXT NOT NULL, capture_method TEXT NOT NULL, requests INTEGER NOT NULL,"
         "  PRIMARY KEY (mode, provider, capture_method)) WITHOUT ROWID;"
         "INSERT INTO request_capture_counts (mode, provider, capture_method, requests)"
         " SELECT mode, provider, capture_method, COUNT(*) FROM requests GROUP BY mode, provider, capture_method;"
         "CREATE TRIGGER IF NOT EXISTS requests_capture_counts AFTER INSERT ON requests BEGIN"
         "  INSERT INTO request_capture_counts (mode, provider, capture_method, requests)"
         "  VALUES (NEW.mode, NEW.provider, NEW.capture_method, 1)"
         "  ON CONFLICT (mode, provider, capture_method) DO UPDATE SET requests = requests + 1;"
         " END;"
         "PRAGMA user_version = 13;"},
    };
    return list;
}

}  // namespace vexa::service
