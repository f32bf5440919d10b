/*
 * Turns agent events and project connections into SQLite rows and back. Each public call runs a
 * lambda inside one read or write transaction of the Database it owns, prepares and binds a
 * statement there, and hands back plain structs, so no statement outlives its transaction. Event
 * queries share one column list and one row reader, whose positions must agree; session and
 * integration queries have readers of their own. Rows of kind 'test' are stored like others but
 * left out of the session and first-event queries, while by_event_id still finds them. Errors from
 * a prepare or a step are returned to the caller.
 */
#include "agent_activity/agent_store.hpp"

#include "agent_activity/text_rules.hpp"
#include "storage/database.hpp"

namespace vexa::agent_activity {

using service::Database;
using service::Migration;
using service::Statement;
using service::Tx;

namespace {

// The schema as steps, each ending by setting user_version to its own number. The later steps add
// columns to tables that may already hold rows, so a NOT NULL column needs a default: SQLite
// refuses to add one without it. Old events thus read back with an empty effort, and old
// integrations with no created bits. A new column belongs in a new step at the end.
const std::vector<Migration>& agent_migrations() {
    static const std::vector<Migration> list = {
        {1, R"sql(
CREATE TABLE agent_events(
  id INTEGER PRIMARY KEY,
  event_id TEXT NOT NULL UNIQUE,
  receipt_id TEXT NOT NULL,
  received_ms INTEGER NOT NULL,
  kind TEXT NOT NULL,
  provider TEXT NOT NULL,
  session_id TEXT NOT NULL,
  cwd TEXT NOT NULL,
  project_root TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  source TEXT NOT NULL,
  model TEXT NOT NULL,
  agent_pid INTEGER NOT NULL,
  agent_start INTEGER NOT NULL,
  git_head TEXT NOT NULL,
  note_json TEXT
);
CREATE INDEX agent_events_session ON agent_events(provider, session_id, at_ms);
CREATE INDEX agent_events_root ON agent_events(project_root, at_ms);
CREATE TABLE agent_integrations(
  provider TEXT NOT NULL,
  project_root TEXT NOT NULL,
  preset TEXT NOT NULL,
  installed_ms INTEGER NOT NULL,
  PRIMARY KEY(provider, project_root)
);
PRAGMA user_version = 1;
)sql"},
        {2, R"sql(
ALTER TABLE agent_events ADD COLUMN effort TEXT NOT NULL DEFAULT '';
PRAGMA user_version = 2;
)sql"},
        {3, R"sql(
ALTER TABLE agent_integrations ADD COLUMN created INTEGER NOT NULL DEFAULT 0;
PRAGMA user_version = 3;
)sql"},
    };
    return list;
}

// The order here fixes the indexes used in read_event. A new column goes at the end, otherwise
// every index after it shifts.
constexpr const char* kEventColumns =
    "event_id, receipt_id, received_ms, kind, provider, session_id, cwd, project_root, at_ms, source, model, "
    "agent_pid, agent_start, git_head, note_json, effort";

// Result columns count from 0 while bind parameters count from 1: effort is bound as ?16 in record
// and read here as column 15. The row must come from a query that selects kEventColumns in order.
StoredEvent read_event(const Statement& st) {
    StoredEvent s;
    s.event.event_id = st.text(0);
    s.receipt_id = st.text(1);
    s.received_ms = st.integer(2);
    s.event.kind = st.text(3);
    s.event.provider = st.text(4);
    s.event.session_id = st.text(5);
    s.event.cwd = st.text(6);
    s.project_root = st.text(7);
    s.event.at_ms = st.integer(8);
    s.event.source = st.text(9);
    s.event.model = st.text(10);
    s.event.agent_pid = st.integer(11);
    s.event.agent_start = st.integer(12);
    s.git_head = st.text(13);
    s.event.effort = st.text(15);
    if (!st.is_null(14)) {
        // Parsing with exceptions off gives a discarded value for bad JSON, which is not an
        // object, so the event is then returned without a note instead of failing the whole query.
        // A key that is absent or not a string becomes an empty field.
        Json n = Json::parse(st.text(14), nullptr, false);
        if (n.is_object()) {
            auto f = [&](const char* k) { return n.contains(k) && n[k].is_string() ? n[k].get<std::string>() : ""; };
            s.event.note = AgentNote{f("status"), f("done"),   f("left"), f("why"),    f("next"),
                                     f("model"),  f("effort"), f("pr"),   f("checks"), f("task")};
        }
    }
    return s;
}

// Runs a statement that is already bound until it has no more rows. If a step fails, the rows
// gathered so far are dropped and the error is returned.
Result<std::vector<StoredEvent>> collect(Statement& st) {
    std::vector<StoredEvent> out;
    for (;;) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back(read_event(st));
    }
    return out;
}

// Both parts are glued on as they are, so each has to start with its own space.
std::string sql_with_columns(const char* head, const char* tail) {
    return std::string("SELECT ") + kEventColumns + head + tail;
}

}  // namespace

AgentStore::AgentStore(std::unique_ptr<Database> db) : db_(std::move(db)) {}
// Defined here because the header only forward-declares Database, and unique_ptr needs the
// complete type to delete it.
AgentStore::~AgentStore() = default;

Result<std::unique_ptr<AgentStore>> AgentStore::open(const std::string& path) {
    VEXA_ASSIGN_OR_RETURN(auto db, Database::open(path, agent_migrations()));
    // The constructor is private, so make_unique could not call it.
    return std::unique_ptr<AgentStore>(new AgentStore(std::move(db)));
}

// Lookup and insert share one write transaction, so a repeated event_id is answered from its row
// instead of running into the UNIQUE constraint. The first row wins: a repeat gets the old receipt
// with first_time false, and nothing is updated even if its other fields differ.
Result<Receipt> AgentStore::record(const AgentEvent& e, const std::string& root, const std::string& head) {
    return db_->write([&](Tx& tx) -> Result<Receipt> {
        {
            VEXA_ASSIGN_OR_RETURN(
                auto st,
                Statement::prepare(tx, "SELECT receipt_id, received_ms FROM agent_events WHERE event_id = ?1"));
            st.bind(1, e.event_id);
            VEXA_ASSIGN_OR_RETURN(bool row, st.step());
            if (row) return Receipt{st.text(0), st.integer(1), false};
        }
        // Made only for a new event; the same values are bound below, so the receipt returned now
        // equals the one a repeat will read.
        Receipt r{"r-" + random_hex(8), now_ms(), true};
        VEXA_ASSIGN_OR_RETURN(
            auto st,
            Statement::prepare(
                tx,
                "INSERT INTO agent_events(event_id, receipt_id, received_ms, kind, provider, "
                "session_id, cwd, project_root, at_ms, source, model, agent_pid, agent_start, "
                "git_head, note_json, effort) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16)"));
        st.bind(1, e.event_id).bind(2, r.receipt_id).bind(3, r.received_ms).bind(4, e.kind).bind(5, e.provider);
        st.bind(6, e.session_id).bind(7, e.cwd).bind(8, root).bind(9, e.at_ms).bind(10, e.source).bind(11, e.model);
        st.bind(12, e.agent_pid).bind(13, e.agent_start).bind(14, head).bind(16, e.effort);
        if (e.note) {
            // Only the note member of the event's JSON is stored. The key names it uses are the
            // ones read_event looks up, so the two must change together.
            Json j = event_to_json(e);
            st.bind(15, j["note"].dump());
        } else {
            st.bind_null(15);
        }
        VEXA_TRY(st.run());
        return r;
    });
}

Result<std::optional<StoredEvent>> AgentStore::by_event_id(const std::string& id) {
    return db_->read([&](Tx& tx) -> Result<std::optional<StoredEvent>> {
        const std::string sql = sql_with_columns(" FROM agent_events", " WHERE event_id = ?1");
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
        st.bind(1, id);
        VEXA_ASSIGN_OR_RETURN(auto rows, collect(st));
        // event_id is UNIQUE, so there is at most one row, and none is an empty optional, not an
        // error.
        if (rows.empty()) return std::optional<StoredEvent>{};
        return std::optional<StoredEvent>(std::move(rows.front()));
    });
}

Result<std::optional<StoredEvent>> AgentStore::first_event_since(const std::string& provider, const std::string& root,
                                                                 std::int64_t since_ms) {
    return db_->read([&](Tx& tx) -> Result<std::optional<StoredEvent>> {
        // The folder test compares a prefix that includes the slash: for /a/b, the folder /a/b/c
        // matches on its first five characters, "/a/b/", but /a/bc does not. With substr, a % or _
        // in a path is plain text, which LIKE would treat as a wildcard. The id settles ties
        // between events of the same millisecond.
        const std::string sql = sql_with_columns(
            " FROM agent_events",
            " WHERE provider = ?1 AND kind != 'test' AND at_ms >= ?3 AND (project_root = ?2 OR cwd = ?2 OR "
            "substr(cwd, 1, length(?2) + 1) = ?2 || '/') ORDER BY at_ms, id LIMIT 1");
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
        st.bind(1, provider).bind(2, root).bind(3, since_ms);
        VEXA_ASSIGN_OR_RETURN(auto rows, collect(st));
        if (rows.empty()) return std::optional<StoredEvent>{};
        return std::optional<StoredEvent>(std::move(rows.front()));
    });
}

Result<std::vector<StoredEvent>> AgentStore::session_events(const std::string& provider, const std::string& session,
                                                            std::size_t limit) {
    return db_->read([&](Tx& tx) -> Result<std::vector<StoredEvent>> {
        // The inner query sorts newest first so that LIMIT keeps the latest rows, and the outer
        // one turns them back to oldest first. With times 10, 20, 30 and a limit of 2, the inner
        // gives 30, 20 and the result is 20, 30. The outer sort uses received_ms for ties because
        // id is not among the selected columns.
        const std::string sql =
            "SELECT * FROM (" +
            sql_with_columns(" FROM agent_events",
                             " WHERE provider = ?1 AND session_id = ?2 AND kind != 'test' ORDER BY at_ms DESC, id DESC "
                             "LIMIT ?3") +
            ") ORDER BY at_ms, received_ms";
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
        st.bind(1, provider).bind(2, session).bind(3, static_cast<std::int64_t>(limit));
        return collect(st);
    });
}

namespace {

// Expects provider, session and latest time in that order, which both session queries below
// select.
Result<std::vector<SessionKey>> collect_keys(Statement& st) {
    std::vector<SessionKey> out;
    for (;;) {
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) break;
        out.push_back(SessionKey{st.text(0), st.text(1), st.integer(2)});
    }
    return out;
}

}  // namespace

// Grouping by provider as well as session_id keeps equal ids from two providers apart. A session
// that has only test events does not appear.
Result<std::vector<SessionKey>> AgentStore::recent_sessions(std::size_t limit) {
    return db_->read([&](Tx& tx) -> Result<std::vector<SessionKey>> {
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                          "SELECT provider, session_id, max(at_ms) AS last FROM "
                                                          "agent_events WHERE kind != 'test' GROUP BY provider, "
                                                          "session_id ORDER BY last DESC LIMIT ?1"));
        st.bind(1, static_cast<std::int64_t>(limit));
        return collect_keys(st);
    });
}

// The latest time counts only events under this exact project_root, so a session that moved
// between projects can show an earlier time here than in recent_sessions.
Result<std::vector<SessionKey>> AgentStore::sessions_in_root(const std::string& root, std::size_t limit) {
    return db_->read([&](Tx& tx) -> Result<std::vector<SessionKey>> {
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                          "SELECT provider, session_id, max(at_ms) AS last FROM "
                                                          "agent_events WHERE kind != 'test' AND project_root = ?1 "
                                                          "GROUP BY provider, session_id ORDER BY last DESC LIMIT ?2"));
        st.bind(1, root).bind(2, static_cast<std::int64_t>(limit));
        return collect_keys(st);
    });
}

namespace {

// Bits of agent_integrations.created.
constexpr std::int64_t kCreatedSettings = 1;
// Each flag is a separate bit, so 3 means that both were created and values can be merged with OR.
constexpr std::int64_t kCreatedFolder = 2;

constexpr const char* kIntegrationColumns =
    "SELECT provider, project_root, preset, installed_ms, created FROM agent_integrations";

Integration read_integration(const Statement& st) {
    const std::int64_t created = st.integer(4);
    return Integration{st.text(0),
                       st.text(1),
                       st.text(2),
                       st.integer(3),
                       (created & kCreatedSettings) != 0,
                       (created & kCreatedFolder) != 0};
}

}  // namespace

// save_integration overwrites installed_ms, so a project saved again with a newer time moves to
// the front.
Result<std::vector<Integration>> AgentStore::integrations() {
    return db_->read([&](Tx& tx) -> Result<std::vector<Integration>> {
        const std::string sql = std::string(kIntegrationColumns) + " ORDER BY installed_ms DESC";
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
        std::vector<Integration> out;
        for (;;) {
            VEXA_ASSIGN_OR_RETURN(bool row, st.step());
            if (!row) break;
            out.push_back(read_integration(st));
        }
        return out;
    });
}

Result<std::optional<Integration>> AgentStore::integration(const std::string& provider, const std::string& root) {
    return db_->read([&](Tx& tx) -> Result<std::optional<Integration>> {
        const std::string sql = std::string(kIntegrationColumns) + " WHERE provider = ?1 AND project_root = ?2";
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx, sql.c_str()));
        st.bind(1, provider).bind(2, root);
        // Provider and project_root form the primary key, so a single step is enough.
        VEXA_ASSIGN_OR_RETURN(bool row, st.step());
        if (!row) return std::optional<Integration>{};
        return std::optional<Integration>(read_integration(st));
    });
}

// Inserts, or updates the row with the same provider and root. Preset and time are replaced, but
// the created bits are only ever added: a stored 3 saved again with both flags false stays 3.
// Without the OR, a reconnect that finds the files already there would forget that an earlier
// connect made them.
Result<void> AgentStore::save_integration(const Integration& i) {
    return db_->write([&](Tx& tx) -> Result<void> {
        VEXA_ASSIGN_OR_RETURN(auto st,
                              Statement::prepare(tx,
                                                 "INSERT INTO agent_integrations(provider, project_root, preset, "
                                                 "installed_ms, created) VALUES (?1, ?2, ?3, ?4, ?5) ON "
                                                 "CONFLICT(provider, project_root) DO UPDATE SET preset = ?3, "
                                                 "installed_ms = ?4, created = created | ?5"));
        st.bind(1, i.provider).bind(2, i.project_root).bind(3, i.preset).bind(4, i.installed_ms);
        st.bind(5, (i.created_settings ? kCreatedSettings : 0) | (i.created_folder ? kCreatedFolder : 0));
        return st.run();
    });
}

// The created flags go with the row, so a caller that needs them has to read integration() first.
// A later save starts again from its own flags alone.
Result<void> AgentStore::remove_integration(const std::string& provider, const std::string& root) {
    return db_->write([&](Tx& tx) -> Result<void> {
        VEXA_ASSIGN_OR_RETURN(auto st, Statement::prepare(tx,
                                                          "DELETE FROM agent_integrations WHERE provider = ?1 AND "
                                                          "project_root = ?2"));
        st.bind(1, provider).bind(2, root);
        return st.run();
    });
}

}  // namespace vexa::agent_activity
